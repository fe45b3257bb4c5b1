/*
 * The eight C functions of HostedTable copy their arguments into a TCall, hand it through Forward
 * to the one live THostedLibrary, and copy the reply back behind the caller's pointers. The
 * constructor starts the host with the library path as its argument. It waits for a hello that
 * must carry ProtocolVersion and report the library loaded, and only then registers itself in
 * GHosted. Each Call sends the encoded request and reads the reply of the matching kind under one
 * deadline. A protocol error, timeout, closed pipe or ended host goes to Lose, which kills the
 * host and records the first THostCrash, after which every call fails. FMutex is shared by Call,
 * End, Lose and Crash.
 */
#include "devicehost/HostedLibrary.h"

#include "core/Exceptions.h"
#include "platform/SystemError.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

using namespace DeviceHost;
using TClock = std::chrono::steady_clock;
using TTransfer = TPipedChild::TTransfer;

namespace {

// The hosted library the table's functions reach (HostedLibrary.h says why there is one).
THostedLibrary* GHosted = nullptr;

// How long a host whose pipe has closed may take to be seen ending, before it counts as one that
// closed its pipe and lives on.
constexpr std::chrono::seconds EndingGrace{5};
// How long the host may take to finish by itself once its pipe is closed at the end.
constexpr std::chrono::seconds ClosingGrace{2};

// Formats a span for messages, 2000 ms giving "2000 ms".
std::string Milliseconds(std::chrono::milliseconds Span) {
    return std::to_string(Span.count()) + " ms";
}

// Sends Call to the current host; false when there is none or it is lost. Nothing escapes into
// the C caller: a failure to even build the request loses the host like a violation.
bool Forward(TCall& Call) {
    // With no host registered, each table function returns its failure value without touching the
    // caller's buffers.
    if (!GHosted)
        return false;
    try {
        return GHosted->Call(Call);
    } catch (const std::exception& Error) {
        // Encoding the request happens inside Call, so a throw there is recorded as the host's
        // loss under this function's name.
        GHosted->Lose(FunctionName(Call.Function), Error.what());
        return false;
    }
}

// The request's copy of a value behind a pointer argument, and its way back.
void TakeIn(const uint32_t* Pointer, bool& Has, uint32_t& Value) {
    // A null pointer still sends a defined value, 0, with its Has flag false, so the host can pass
    // null on in turn.
    Has = Pointer != nullptr;
    Value = Pointer ? *Pointer : 0;
}
// Only pointers the caller gave are written back.
void GiveBack(uint32_t* Pointer, uint32_t Value) {
    if (Pointer)
        *Pointer = Value;
}

uint32_t VORDAX_CALL HostedCloseDevice(uint32_t DeviceIndex) {
    TCall Call;
    Call.Function = TFunction::CloseDevice;
    Call.DeviceIndex = DeviceIndex;
    return Forward(Call) ? Call.Result : HostedFailureStatus;
}

uint32_t VORDAX_CALL HostedGetDevices() {
    TCall Call;
    Call.Function = TFunction::GetDevices;
    // GetDevices reports a lost host as zero devices, not HostedFailureStatus.
    return Forward(Call) ? Call.Result : 0;
}

uint32_t VORDAX_CALL HostedQueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID,
                                           uint32_t* NameSize, char* Name, uint32_t* Extra1,
                                           uint32_t* Extra2) {
    // Copying the buffers and CheckBound may throw; the catch keeps any exception from reaching
    // the C caller.
    try {
        TCall Call;
        Call.Function = TFunction::QueryDeviceInfo;
        Call.DeviceIndex = DeviceIndex;
        TakeIn(ProductID, Call.HasProductID, Call.ProductID);
        TakeIn(NameSize, Call.HasNameSize, Call.NameSize);
        TakeIn(Extra1, Call.HasExtra1, Call.Extra1);
        TakeIn(Extra2, Call.HasExtra2, Call.Extra2);
        Call.HasName = Name != nullptr;
        // The name buffer is sent only when its size is known too. *NameSize is checked against
        // MaxNameBytes before any allocation, so a huge size fails as a loss instead of
        // allocating.
        if (Name && NameSize) {
            CheckBound(Call.Function, "name buffer", *NameSize, MaxNameBytes);
            Call.Name.assign(Name, Name + *NameSize);
        }
        if (!Forward(Call))
            return HostedFailureStatus;
        GiveBack(ProductID, Call.ProductID);
        GiveBack(NameSize, Call.NameSize);
        GiveBack(Extra1, Call.Extra1);
        GiveBack(Extra2, Call.Extra2);
        // Only the reply's name bytes are copied back; an empty reply name leaves the caller's
        // buffer as it was.
        if (!Call.Name.empty())
            std::memcpy(Name, Call.Name.data(), Call.Name.size());
        return Call.Result;
    } catch (const std::exception& Error) {
        if (GHosted)
            GHosted->Lose("QueryDeviceInfo", Error.what());
        return HostedFailureStatus;
    }
}

uint32_t VORDAX_CALL HostedClearFIFO(uint32_t DeviceIndex, uint32_t Method) {
    TCall Call;
    Call.Function = TFunction::ClearFIFO;
    Call.DeviceIndex = DeviceIndex;
    Call.Method = Method;
    return Forward(Call) ? Call.Result : HostedFailureStatus;
}

// A configuration block without a size argument (ADC_ReadData's always, ADC_SetConfig's when
// the size pointer is null): what crosses is the program's block, the two channels' range codes.
constexpr uint32_t ProgramConfigBytes = 2;

uint32_t VORDAX_CALL HostedSetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize) {
    try {
        TCall Call;
        Call.Function = TFunction::SetConfig;
        Call.DeviceIndex = DeviceIndex;
        TakeIn(ConfigSize, Call.HasConfigSize, Call.ConfigSize);
        Call.HasConfig = Config != nullptr;
        if (Config) {
            // A null size pointer means the program's two-byte block: Config null-size copies 2
            // bytes, while *ConfigSize of 16 copies 16 after the MaxConfigBytes check.
            const uint32_t Bytes = ConfigSize ? *ConfigSize : ProgramConfigBytes;
            CheckBound(Call.Function, "configuration block", Bytes, MaxConfigBytes);
            Call.Config.assign(Config, Config + Bytes);
        }
        if (!Forward(Call))
            return HostedFailureStatus;
        GiveBack(ConfigSize, Call.ConfigSize);
        if (!Call.Config.empty())
            std::memcpy(Config, Call.Config.data(), Call.Config.size());
        return Call.Result;
    } catch (const std::exception& Error) {
        if (GHosted)
            GHosted->Lose("ADC_SetConfig", Error.what());
        return HostedFailureStatus;
    }
}

uint32_t VORDAX_CALL HostedRingStart(uint32_t DeviceIndex, uint32_t RingBufferSize,
                                     uint32_t PacketCount) {
    TCall Call;
    Call.Function = TFunction::RingStart;
    Call.DeviceIndex = DeviceIndex;
    Call.RingBufferSize = RingBufferSize;
    Call.PacketCount = PacketCount;
    return Forward(Call) ? Call.Result : HostedFailureStatus;
}

uint32_t VORDAX_CALL HostedReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                                    TScanRecord* Scans, double Timeout) {
    try {
        TCall Call;
        Call.Function = TFunction::ReadData;
        Call.DeviceIndex = DeviceIndex;
        Call.Timeout = Timeout;
        TakeIn(ScanCount, Call.HasScanCount, Call.ScanCount);
        Call.HasConfig = Config != nullptr;
        // ReadData has no size argument, so its block is always the program's two bytes.
        if (Config)
            Call.Config.assign(Config, Config + ProgramConfigBytes);
        Call.HasScans = Scans != nullptr;
        // Scans cross only with a count; *ScanCount is bounded by MaxScanRecords before the copy.
        if (Scans && ScanCount) {
            CheckBound(Call.Function, "scan buffer", *ScanCount, MaxScanRecords);
            Call.Scans.assign(Scans, Scans + *ScanCount);
        }
        if (!Forward(Call))
            return HostedFailureStatus;
        GiveBack(ScanCount, Call.ScanCount);
        // The same two bytes go back as came in.
        if (Config)
            std::memcpy(Config, Call.Config.data(), ProgramConfigBytes);
        if (!Call.Scans.empty())
            std::memcpy(Scans, Call.Scans.data(), Call.Scans.size() * sizeof(TScanRecord));
        return Call.Result;
    } catch (const std::exception& Error) {
        if (GHosted)
            GHosted->Lose("ADC_ReadData", Error.what());
        return HostedFailureStatus;
    }
}

uint32_t VORDAX_CALL HostedBulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus) {
    TCall Call;
    Call.Function = TFunction::BulkContinuousEnd;
    Call.DeviceIndex = DeviceIndex;
    TakeIn(IOStatus, Call.HasIOStatus, Call.IOStatus);
    if (!Forward(Call))
        return HostedFailureStatus;
    GiveBack(IOStatus, Call.IOStatus);
    return Call.Result;
}

// Aggregate initialisation is positional: each pointer fills TVordaxLibrary's members in
// declaration order, so this order must match the struct's.
constexpr TVordaxLibrary HostedTable = {
    HostedCloseDevice, HostedGetDevices, HostedQueryDeviceInfo, HostedClearFIFO,
    HostedSetConfig,   HostedRingStart,  HostedReadData,        HostedBulkContinuousEnd,
};

// Reads one whole message of Kind from Child before Until; the transfer's outcome, and the body.
TTransfer ReceiveMessage(TPipedChild& Child, uint32_t Kind, std::vector<uint8_t>& Body,
                         TClock::time_point Until) {
    // The fixed-size head comes first; a timeout or close while reading it is returned unchanged
    // for the caller to classify.
    uint8_t Head[HeadBytes];
    if (const TTransfer Got = Child.Receive(Head, HeadBytes, Until); Got != TTransfer::Done)
        return Got;
    const THead Read = ReadHead(Head);
    if (Read.Kind != Kind)
        throw TProtocolError("the host answered with a message of kind " +
                             std::to_string(Read.Kind) + ", not " + std::to_string(Kind));
    // The kind and size are checked before Body is resized, so a claimed size beyond MaxBodyBytes
    // never allocates.
    if (Read.BodyBytes > MaxBodyBytes(Kind))
        throw TProtocolError("the host's message of kind " + std::to_string(Kind) + " claims " +
                             std::to_string(Read.BodyBytes) + " bytes, beyond its bound of " +
                             std::to_string(MaxBodyBytes(Kind)));
    Body.resize(Read.BodyBytes);
    // The body shares the head's deadline, so Until bounds the whole message.
    return Child.Receive(Body.data(), Body.size(), Until);
}

} // namespace

THostedLibrary::THostedLibrary(THostedOptions Options) : FOptions(std::move(Options)) {
    // Checked first, so a second instance fails before starting another host process.
    if (GHosted)
        throw std::logic_error("only one hosted device library may exist at a time");
    const std::string& Host = FOptions.HostPath;
    // Rooted is enough: on Windows \x\host.exe is on the current drive, never in the current
    // folder or along PATH.
    if (!std::filesystem::path(Host).has_root_directory())
        throw Exception("The device host " + Host + " is not given by its full path.");
    FChild = std::make_unique<TPipedChild>();
    // The host gets the essential system names plus the caller's own entries.
    const TChildEnvironment Environment{EssentialEnvironmentNames(), FOptions.Environment};
    // Start returns a nonzero system error code on failure, which becomes the message's text.
    if (const int Code = FChild->Start(Host, {FOptions.LibraryPath}, Environment))
        throw Exception("The device host " + Host + " cannot be started (" + SystemErrorText(Code) +
                            ").",
                        Code);

    // One deadline covers the whole hello, head and body.
    const auto Until = TClock::now() + FOptions.StartTimeout;
    std::vector<uint8_t> Body;
    TTransfer Got;
    THello Hello;
    try {
        Got = ReceiveMessage(*FChild, HelloKind, Body, Until);
        if (Got == TTransfer::Done)
            Hello = DecodeHello(Body);
    } catch (const TProtocolError& Error) {
        throw Exception("The device host " + Host + " does not speak its protocol (" +
                        Error.what() + ").");
    }
    if (Got == TTransfer::TimedOut)
        throw Exception("The device host " + Host + " did not answer within " +
                        Milliseconds(FOptions.StartTimeout) + ".");
    // Waiting up to EndingGrace lets Ending() describe how the host ended instead of an unknown
    // status.
    if (Got == TTransfer::Closed) {
        FChild->WaitEnd(TClock::now() + EndingGrace);
        throw Exception("The device host " + Host + " ended before it answered (" +
                        FChild->Ending() + ").");
    }
    if (Hello.Version != ProtocolVersion)
        throw Exception("The device host " + Host + " speaks version " +
                        std::to_string(Hello.Version) + " of its protocol, not " +
                        std::to_string(ProtocolVersion) + ".");
    // When the library failed to load, the hello's text is the host's own message and becomes the
    // exception as it stands.
    if (!Hello.Loaded)
        throw Exception(Hello.Text);
    FSource = Hello.Text;
    FPointerBits = Hello.PointerBits;
    // Registered only after every check passed, so a constructor that throws leaves GHosted empty.
    GHosted = this;
}

THostedLibrary::~THostedLibrary() {
    // Cleared first, so a table function called during teardown fails at once instead of reaching
    // a dying host.
    GHosted = nullptr;
    // A zero wait only polls: a host already ended needs no closing. Otherwise its input is closed
    // so it can finish by itself within ClosingGrace, and only then is it killed.
    if (!FChild->WaitEnd(TClock::now())) {
        FChild->CloseInput();
        if (!FChild->WaitEnd(TClock::now() + ClosingGrace))
            FChild->Kill();
    }
    // The child's own destructor reaps it.
}

const TVordaxLibrary& THostedLibrary::Table() const noexcept {
    return HostedTable;
}

std::optional<THostCrash> THostedLibrary::Crash() const {
    std::lock_guard Lock(FMutex);
    return FCrash;
}

// FRunning names the call in progress, or "" when idle. A call waiting at the time keeps this
// record, since Lose records only when none is there.
void THostedLibrary::End() noexcept {
    {
        std::lock_guard Lock(FMutex);
        FEndedHere = true;
        if (!FCrash)
            FCrash = THostCrash{FRunning ? FRunning : "", "ended by the program"};
    }
    // The kill happens after the lock is released, so a Call blocked in its transfer is not held
    // up by End.
    FChild->Kill();
}

void THostedLibrary::Lose(const char* Function, std::string How) {
    // Killing and then waiting without limit ensures the host has ended before the loss is
    // recorded.
    FChild->Kill();
    FChild->WaitEnd(TClock::time_point::max());
    std::lock_guard Lock(FMutex);
    if (!FCrash)
        FCrash = THostCrash{Function, std::move(How)};
    // FRunning is cleared even when an earlier record is kept.
    FRunning = nullptr;
}

void THostedLibrary::LoseEnded(const char* Function) {
    // Its pipe closes as it ends: its status follows at once, unless it closed its pipe and
    // lives on.
    if (FChild->WaitEnd(TClock::now() + EndingGrace))
        Lose(Function, FChild->Ending());
    else
        Lose(Function, "the host closed its pipe");
}

bool THostedLibrary::Call(TCall& Call) {
    const char* Function = FunctionName(Call.Function);
    {
        // FRunning is set under the lock so an End from another thread can name this call.
        std::lock_guard Lock(FMutex);
        if (FCrash)
            return false;
        FRunning = Function;
    }
    // A host that ended since the last call (a thread of the library crashing on its own) is
    // not blamed on this one.
    if (FChild->WaitEnd(TClock::now())) {
        Lose("", FChild->Ending());
        return false;
    }
    const TMessage Request = EncodeRequest(Call);
    // Without CallTimeout the deadline is time_point::max(). One deadline covers sending the
    // request and reading the reply.
    const auto Until =
        FOptions.CallTimeout ? TClock::now() + *FOptions.CallTimeout : TClock::time_point::max();
    TTransfer Got = FChild->Send(Request.data(), Request.size(), Until);
    std::vector<uint8_t> Body;
    try {
        if (Got == TTransfer::Done)
            Got = ReceiveMessage(*FChild, ReplyOffset + uint32_t(Call.Function), Body, Until);
        if (Got == TTransfer::Done)
            DecodeReply(Body, Call);
    } catch (const TProtocolError& Error) {
        Lose(Function, Error.what());
        return false;
    }
    // A timeout reports the configured CallTimeout in its message.
    if (Got == TTransfer::TimedOut) {
        Lose(Function, "no answer within " + Milliseconds(*FOptions.CallTimeout));
        return false;
    }
    if (Got == TTransfer::Closed) {
        LoseEnded(Function);
        return false;
    }
    // Success clears the running function so a later End or loss between calls records an empty
    // function name.
    std::lock_guard Lock(FMutex);
    FRunning = nullptr;
    return true;
}
