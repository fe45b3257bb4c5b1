/*
 * Serves the program's calls to the loaded device library. It first sends the hello. It then loops
 * on one request and one reply until the program closes its end, a write fails or a request breaks
 * the protocol. ServeDeviceLibrary checks the head and bounds the body before allocating it, and
 * DecodeRequest rebuilds the call. CallLibrary turns the Has flags and buffers into the pointers
 * the library receives, and EncodeReply sends back whatever the library left behind them.
 */
#include "devicehost/HostServer.h"

#include <cstdio>

using namespace DeviceHost;

namespace {

// Zeroed bytes past the end of the name buffer and the configuration block while the library has
// them: a library that writes its name's terminating zero one past the capacity, or reads a block
// further than it was given, meets zeros of the host's own rather than another buffer. It also
// keeps a buffer of no bytes a real, non-null address.
constexpr size_t Slack = 64;

// Returns null for an absent pointer. Otherwise it grows the buffer by By zeroed elements and
// returns its start; with By above zero, even an empty buffer gets an address.
template <typename T> T* Grown(bool Has, std::vector<T>& Buffer, size_t By) {
    if (!Has)
        return nullptr;
    Buffer.resize(Buffer.size() + By);
    return Buffer.data();
}

// Must follow Grown with the same Has and By, to restore the request's length that DecodeReply
// requires. Anything the library wrote into the slack is dropped.
template <typename T> void Shrunk(bool Has, std::vector<T>& Buffer, size_t By) {
    if (Has)
        Buffer.resize(Buffer.size() - By);
}

// The pointer aims into Call itself, so whatever the library writes lands in the field EncodeReply
// sends back.
uint32_t* PointerTo(bool Has, uint32_t& Value) {
    return Has ? &Value : nullptr;
}

// Every protocol violation ends the host here: one line on standard error, then status 4.
int Violation(const std::string& What) {
    std::fprintf(stderr, "questrovia-device-host: %s\n", What.c_str());
    return ExitProtocolViolation;
}

} // namespace

void CallLibrary(const TVordaxLibrary& Library, TCall& Call) {
    switch (Call.Function) {
    case TFunction::CloseDevice:
        Call.Result = Library.VORDAX_CloseDevice(Call.DeviceIndex);
        break;
    case TFunction::GetDevices:
        Call.Result = Library.GetDevices();
        break;
    case TFunction::QueryDeviceInfo: {
        // The library learns the capacity from NameSize as the caller sent it, so the 64 slack
        // bytes lie beyond what it was offered.
        char* Name = Grown(Call.HasName, Call.Name, Slack);
        Call.Result = Library.QueryDeviceInfo(
            Call.DeviceIndex, PointerTo(Call.HasProductID, Call.ProductID),
            PointerTo(Call.HasNameSize, Call.NameSize), Name,
            PointerTo(Call.HasExtra1, Call.Extra1), PointerTo(Call.HasExtra2, Call.Extra2));
        Shrunk(Call.HasName, Call.Name, Slack);
        break;
    }
    case TFunction::ClearFIFO:
        Call.Result = Library.VORDAX_ClearFIFO(Call.DeviceIndex, Call.Method);
        break;
    case TFunction::SetConfig: {
        uint8_t* Config = Grown(Call.HasConfig, Call.Config, Slack);
        Call.Result = Library.ADC_SetConfig(Call.DeviceIndex, Config,
                                            PointerTo(Call.HasConfigSize, Call.ConfigSize));
        Shrunk(Call.HasConfig, Call.Config, Slack);
        break;
    }
    case TFunction::RingStart:
        Call.Result = Library.ADC_BulkContinuousRingStart(Call.DeviceIndex, Call.RingBufferSize,
                                                          Call.PacketCount);
        break;
    case TFunction::ReadData: {
        uint8_t* Config = Grown(Call.HasConfig, Call.Config, Slack);
        // One record of slack: a buffer of no scans still has an address.
        TScanRecord* Scans = Grown(Call.HasScans, Call.Scans, 1);
        Call.Result =
            Library.ADC_ReadData(Call.DeviceIndex, Config,
                                 PointerTo(Call.HasScanCount, Call.ScanCount), Scans, Call.Timeout);
        // Both growths are undone before the reply; the buffers are separate, so the order does
        // not matter.
        Shrunk(Call.HasScans, Call.Scans, 1);
        Shrunk(Call.HasConfig, Call.Config, Slack);
        break;
    }
    case TFunction::BulkContinuousEnd:
        Call.Result = Library.ADC_BulkContinuousEnd(Call.DeviceIndex,
                                                    PointerTo(Call.HasIOStatus, Call.IOStatus));
        break;
    }
}

int ServeDeviceLibrary(const TVordaxLibrary& Library, const std::string& LoadedPath, TPipeEnd& In,
                       TPipeEnd& Out) {
    const TMessage Hello = EncodeHello(true, LoadedPath);
    if (!Out.Write(Hello.data(), Hello.size()))
        return ExitPipeFailed;
    std::vector<uint8_t> Body;
    for (;;) {
        uint8_t Head[HeadBytes];
        const size_t Got = In.Read(Head, HeadBytes);
        // No bytes where a head should be is taken as the program having closed its end, the
        // host's one clean exit.
        if (Got == 0)
            return ExitEnded;
        if (Got < HeadBytes)
            return Violation("a request's head ends early");
        const THead Read = ReadHead(Head);
        // Checked here as well as in DecodeRequest, so MaxBodyBytes is consulted only for request
        // kinds. A reply kind such as 0x107 has a large bound but is no request.
        if (Read.Kind < uint32_t(TFunction::CloseDevice) ||
            Read.Kind > uint32_t(TFunction::BulkContinuousEnd))
            return Violation("a message of kind " + std::to_string(Read.Kind) + " is no request");
        const uint32_t Bound = MaxBodyBytes(Read.Kind);
        if (Read.BodyBytes > Bound)
            return Violation("a request of kind " + std::to_string(Read.Kind) + " claims " +
                             std::to_string(Read.BodyBytes) + " bytes, beyond its bound of " +
                             std::to_string(Bound));
        // BodyBytes has passed its bound, so this resize stays under about 1.6 MB. Body is reused
        // from one request to the next.
        Body.resize(Read.BodyBytes);
        if (In.Read(Body.data(), Body.size()) < Body.size())
            return Violation("a request ends early");
        TCall Call;
        try {
            Call = DecodeRequest(Read.Kind, Body);
        } catch (const TProtocolError& Error) {
            return Violation(Error.what());
        }
        CallLibrary(Library, Call);
        const TMessage Reply = EncodeReply(Call);
        if (!Out.Write(Reply.data(), Reply.size()))
            return ExitPipeFailed;
    }
}
