/*
 * Encodes and decodes the device host's messages, and checks every length before a buffer is
 * allocated or copied. TWriter builds a message by appending fields after a zero placeholder for
 * the body length, which Finish fills in. TReader walks a body and refuses three things: a read
 * past its end, a Present bit the function lacks, and, at End, any bytes left over. The request
 * encoder and decoder derive a buffer's required length from the same helpers (NameBytesOf,
 * ScanRecordsOf, CheckBlock), so both sides apply the same rules. DecodeReply copies into the
 * buffers the request was built from, so it needs the TCall that EncodeRequest was given.
 */
#include "devicehost/HostProtocol.h"

#include <bit>
#include <cstring>

namespace DeviceHost {

// Fields are copied between memory and the wire byte for byte with memcpy. The wire's
// little-endian order therefore holds only on a little-endian machine, and this assert stops a
// build where it would not.
static_assert(std::endian::native == std::endian::little,
              "the protocol's numbers are little-endian as they are held in memory");
// A scan record crosses as its raw 24 bytes, so the double size and record layout must match on
// both sides, whether that side is built 32- or 64-bit.
static_assert(sizeof(double) == 8 && sizeof(TScanRecord) == 24);

namespace {

constexpr size_t ScanBytes = sizeof(TScanRecord);

// The bits of Present, per function.
constexpr uint32_t ProductIDBit = 1, NameSizeBit = 2, NameBit = 4, Extra1Bit = 8, Extra2Bit = 16;
// Each function numbers its own pointer arguments from 1, so one bit value means different
// arguments in different functions. ConfigBit and ReadConfigBit are both 1 but belong to
// ADC_SetConfig and ADC_ReadData.
constexpr uint32_t ConfigBit = 1, ConfigSizeBit = 2;
constexpr uint32_t ReadConfigBit = 1, ScanCountBit = 2, ScansBit = 4;
constexpr uint32_t IOStatusBit = 1;

// Folds one Has flag into a Present mask: HasName true gives 4, false gives 0.
uint32_t Bit(bool Set, uint32_t Value) {
    return Set ? Value : 0;
}

// A message being written: the head first, its length filled in at the end.
class TWriter {
  public:
    // The head is written at once, Kind and then a zero BodyBytes, so the body appended afterwards
    // begins at HeadBytes.
    explicit TWriter(uint32_t Kind) {
        U32(Kind);
        U32(0);
    }
    void U32(uint32_t Value) { Raw(&Value, sizeof Value); }
    void F64(double Value) { Raw(&Value, sizeof Value); }
    void Raw(const void* Bytes, size_t Count) {
        const auto* From = static_cast<const uint8_t*>(Bytes);
        FBytes.insert(FBytes.end(), From, From + Count);
    }
    // BodyBytes is everything appended after the 8-byte head, patched into bytes 4 to 7. A
    // GetDevices request gives 0 and a CloseDevice request gives 4. The bytes are moved out, so a
    // writer serves one message.
    TMessage Finish() {
        const uint32_t Body = uint32_t(FBytes.size() - HeadBytes);
        std::memcpy(FBytes.data() + 4, &Body, sizeof Body);
        return std::move(FBytes);
    }

  private:
    TMessage FBytes;
};

// A body being read: every read within it, and all of it read at the end.
class TReader {
  public:
    TReader(std::span<const uint8_t> Body, std::string What)
        : FBody(Body), FWhat(std::move(What)) {}
    uint32_t U32() {
        uint32_t Value;
        Raw(&Value, sizeof Value);
        return Value;
    }
    double F64() {
        double Value;
        Raw(&Value, sizeof Value);
        return Value;
    }
    void Raw(void* Bytes, size_t Count) {
        // FAt never exceeds the body's size, so the subtraction cannot wrap. Comparing Count with
        // what remains, rather than adding Count to FAt, also keeps a huge Count from overflowing
        // the sum.
        if (Count > FBody.size() - FAt)
            throw TProtocolError(FWhat + " ends early (" + std::to_string(FBody.size()) +
                                 " bytes)");
        // An empty destination may be the null data() of an empty vector or string, and memcpy
        // needs valid pointers even for zero bytes.
        if (Count > 0)
            std::memcpy(Bytes, FBody.data() + FAt, Count);
        FAt += Count;
    }
    // Returns the mask only if no bit lies outside Allowed. For QueryDeviceInfo, Allowed is 31, so
    // a mask of 32 is refused.
    uint32_t Present(uint32_t Allowed) {
        const uint32_t Value = U32();
        if (Value & ~Allowed)
            throw TProtocolError(FWhat + " marks arguments the function does not have (" +
                                 std::to_string(Value) + ")");
        return Value;
    }
    // Called after the last field, so a body with trailing bytes is refused even when every field
    // read correctly.
    void End() const {
        if (FAt != FBody.size())
            throw TProtocolError(FWhat + " has " + std::to_string(FBody.size()) +
                                 " bytes, not the " + std::to_string(FAt) +
                                 " its fields add up to");
    }

  private:
    std::span<const uint8_t> FBody;
    size_t FAt = 0;
    std::string FWhat;
};

// Checks that a buffer of Carried bytes or records is Expected long, within Bound.
void CheckLength(TFunction Function, const char* Message, const char* What, uint64_t Carried,
                 uint64_t Expected, uint32_t Bound) {
    // The bound is checked on the expected length first, since that length comes from the caller's
    // counts. A carried length that then equals it is within the bound too. So NameSize 5000 is
    // reported as beyond 4096, even when 5000 bytes are carried.
    CheckBound(Function, What, Expected, Bound);
    if (Carried != Expected)
        throw TProtocolError(std::string(FunctionName(Function)) + ": the " + Message + "'s " +
                             What + " holds " + std::to_string(Carried) + ", not " +
                             std::to_string(Expected));
}

// The lengths the buffers of a request have.
uint32_t NameBytesOf(const TCall& Call) {
    // A name buffer crosses only when the call has both the capacity and the buffer. NameSize 256
    // with a name gives 256; a name without NameSize gives 0.
    return Call.HasNameSize && Call.HasName ? Call.NameSize : 0;
}
// The configuration block: none for a null pointer; *ConfigSize bytes where ADC_SetConfig is
// given the size; otherwise as many as the caller says cross.
void CheckBlock(const char* Message, uint64_t Carried, const TCall& Call) {
    const TFunction F = Call.Function;
    // The bound applies in every case. Where the block has no size argument (ADC_ReadData, or
    // ADC_SetConfig without ConfigSize), it is the only limit on the length.
    CheckBound(F, "configuration block", Carried, MaxConfigBytes);
    if (!Call.HasConfig && Carried != 0)
        throw TProtocolError(std::string(FunctionName(F)) + ": the " + Message +
                             " carries a configuration block for a null pointer");
    // Only ADC_SetConfig with both pointers ties the length to a count: ConfigSize 2 requires
    // exactly 2 bytes.
    if (Call.HasConfig && F == TFunction::SetConfig && Call.HasConfigSize)
        CheckLength(F, Message, "configuration block", Carried, Call.ConfigSize, MaxConfigBytes);
}
// Scans cross only with both ScanCount and Scans: ScanCount 42 gives 42 records, 1008 bytes.
uint32_t ScanRecordsOf(const TCall& Call) {
    return Call.HasScanCount && Call.HasScans ? Call.ScanCount : 0;
}

// Callers check Count against its bound first, because the buffer is sized before the body is
// known to hold that many bytes. A short body then throws with a bounded buffer already allocated.
// The size_t cast makes the byte count a size_t product.
template <typename T> void ReadInto(TReader& Reader, std::vector<T>& Buffer, uint32_t Count) {
    Buffer.resize(Count);
    Reader.Raw(Buffer.data(), size_t(Count) * sizeof(T));
}

} // namespace

const char* FunctionName(TFunction Function) noexcept {
    switch (Function) {
    case TFunction::CloseDevice:
        return "VORDAX_CloseDevice";
    case TFunction::GetDevices:
        return "GetDevices";
    case TFunction::QueryDeviceInfo:
        return "QueryDeviceInfo";
    case TFunction::ClearFIFO:
        return "VORDAX_ClearFIFO";
    case TFunction::SetConfig:
        return "ADC_SetConfig";
    case TFunction::RingStart:
        return "ADC_BulkContinuousRingStart";
    case TFunction::ReadData:
        return "ADC_ReadData";
    case TFunction::BulkContinuousEnd:
        return "ADC_BulkContinuousEnd";
    }
    // Reached only for a value outside the enumeration, such as a TFunction cast from an unchecked
    // number.
    return "an unknown function";
}

// Takes the u32 at offsets 0 and 4 as memory holds them. Nothing is checked; judging Kind and
// BodyBytes is left to the caller.
THead ReadHead(const uint8_t (&Head)[HeadBytes]) noexcept {
    THead Read;
    std::memcpy(&Read.Kind, Head, 4);
    std::memcpy(&Read.BodyBytes, Head + 4, 4);
    return Read;
}

uint32_t MaxBodyBytes(uint32_t Kind) noexcept {
    // Each bound is the bytes of the fixed fields plus each buffer's largest size. For example, a
    // ReadData request has five u32 and one f64 (28 bytes), up to 1024 block bytes, and up to
    // 65536 records of 24 bytes (1,572,864). That makes 1,573,916 in all.
    constexpr uint32_t Scans = MaxScanRecords * ScanBytes;
    switch (Kind) {
    case HelloKind:
        return 16 + MaxTextBytes;
    case uint32_t(TFunction::CloseDevice):
        return 4;
    case uint32_t(TFunction::GetDevices):
        return 0;
    case uint32_t(TFunction::QueryDeviceInfo):
        return 28 + MaxNameBytes;
    case uint32_t(TFunction::ClearFIFO):
        return 8;
    case uint32_t(TFunction::SetConfig):
        return 16 + MaxConfigBytes;
    case uint32_t(TFunction::RingStart):
        return 12;
    case uint32_t(TFunction::ReadData):
        return 28 + MaxConfigBytes + Scans;
    case uint32_t(TFunction::BulkContinuousEnd):
        return 12;
    case ReplyOffset + uint32_t(TFunction::QueryDeviceInfo):
        return 24 + MaxNameBytes;
    case ReplyOffset + uint32_t(TFunction::SetConfig):
        return 12 + MaxConfigBytes;
    case ReplyOffset + uint32_t(TFunction::ReadData):
        return 16 + MaxConfigBytes + Scans;
    case ReplyOffset + uint32_t(TFunction::BulkContinuousEnd):
        return 8;
    case ReplyOffset + uint32_t(TFunction::CloseDevice):
    case ReplyOffset + uint32_t(TFunction::GetDevices):
    case ReplyOffset + uint32_t(TFunction::ClearFIFO):
    case ReplyOffset + uint32_t(TFunction::RingStart):
        return 4;
    default:
        // Every unlisted kind gets 0, so a head of an unknown kind with any body fails a bound
        // check against BodyBytes.
        return 0;
    }
}

// Count is 64-bit, so a size_t length is compared whole rather than cut to 32 bits. Cut first,
// 4,294,967,300 would wrap to 4 and pass.
void CheckBound(TFunction Function, const char* What, uint64_t Count, uint32_t Bound) {
    if (Count > Bound)
        throw TProtocolError(std::string(FunctionName(Function)) + ": a " + What + " of " +
                             std::to_string(Count) + " is beyond the protocol's bound of " +
                             std::to_string(Bound));
}

TMessage EncodeHello(bool Loaded, const std::string& Text) {
    TWriter Writer(HelloKind);
    // The text is cut to MaxTextBytes, so DecodeHello never refuses a hello for its length. A
    // 5000-byte path arrives as its first 4096 bytes.
    const uint32_t Bytes = uint32_t(std::min<size_t>(Text.size(), MaxTextBytes));
    Writer.U32(ProtocolVersion);
    // PointerBits reflects how this code was built: 32 in a 32-bit host, 64 in a 64-bit one.
    Writer.U32(uint32_t(sizeof(void*) * 8));
    Writer.U32(Loaded ? 1 : 0);
    Writer.U32(Bytes);
    Writer.Raw(Text.data(), Bytes);
    return Writer.Finish();
}

THello DecodeHello(std::span<const uint8_t> Body) {
    TReader Reader(Body, "the host's hello");
    THello Hello;
    Hello.Version = Reader.U32();
    Hello.PointerBits = Reader.U32();
    const uint32_t Loaded = Reader.U32();
    const uint32_t Bytes = Reader.U32();
    // Both fields are checked before Text is resized, so a wrong TextBytes cannot cause an
    // allocation above 4096 bytes. Loaded must be exactly 0 or 1.
    if (Loaded > 1 || Bytes > MaxTextBytes)
        throw TProtocolError("the host's hello is malformed");
    Hello.Loaded = Loaded == 1;
    Hello.Text.resize(Bytes);
    Reader.Raw(Hello.Text.data(), Bytes);
    Reader.End();
    return Hello;
}

TMessage EncodeRequest(const TCall& Call) {
    // Every check runs before the field it guards is written. A call that breaks a bound throws
    // TProtocolError, and its partly built message is discarded.
    const TFunction F = Call.Function;
    TWriter Writer{uint32_t(F)};
    switch (F) {
    case TFunction::CloseDevice:
        Writer.U32(Call.DeviceIndex);
        break;
    case TFunction::GetDevices:
        break;
    case TFunction::QueryDeviceInfo:
        CheckLength(F, "request", "name buffer", Call.Name.size(), NameBytesOf(Call), MaxNameBytes);
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Bit(Call.HasProductID, ProductIDBit) | Bit(Call.HasNameSize, NameSizeBit) |
                   Bit(Call.HasName, NameBit) | Bit(Call.HasExtra1, Extra1Bit) |
                   Bit(Call.HasExtra2, Extra2Bit));
        // All four values are written whether or not their Has bit is set. The decoder reads all
        // four regardless, so the layout is fixed.
        Writer.U32(Call.ProductID);
        Writer.U32(Call.NameSize);
        Writer.U32(Call.Extra1);
        Writer.U32(Call.Extra2);
        // The length fields are narrowed to u32 only after the checks above have held them within
        // their bounds.
        Writer.U32(uint32_t(Call.Name.size()));
        Writer.Raw(Call.Name.data(), Call.Name.size());
        break;
    case TFunction::ClearFIFO:
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Call.Method);
        break;
    case TFunction::SetConfig:
        // With no size argument to match, the block's own length is what crosses; with a null
        // pointer it must be empty.
        CheckBlock("request", Call.Config.size(), Call);
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Bit(Call.HasConfig, ConfigBit) | Bit(Call.HasConfigSize, ConfigSizeBit));
        Writer.U32(Call.ConfigSize);
        Writer.U32(uint32_t(Call.Config.size()));
        Writer.Raw(Call.Config.data(), Call.Config.size());
        break;
    case TFunction::RingStart:
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Call.RingBufferSize);
        Writer.U32(Call.PacketCount);
        break;
    case TFunction::ReadData:
        CheckBlock("request", Call.Config.size(), Call);
        // Scans must hold exactly ScanCount records, the capacity offered, not a count of records
        // filled.
        CheckLength(F, "request", "scan buffer", Call.Scans.size(), ScanRecordsOf(Call),
                    MaxScanRecords);
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Bit(Call.HasConfig, ReadConfigBit) | Bit(Call.HasScanCount, ScanCountBit) |
                   Bit(Call.HasScans, ScansBit));
        Writer.U32(Call.ScanCount);
        Writer.U32(uint32_t(Call.Config.size()));
        Writer.U32(uint32_t(Call.Scans.size()));
        // The three counts precede Timeout and both buffers, the order DecodeRequest reads them
        // in.
        Writer.F64(Call.Timeout);
        Writer.Raw(Call.Config.data(), Call.Config.size());
        Writer.Raw(Call.Scans.data(), Call.Scans.size() * ScanBytes);
        break;
    case TFunction::BulkContinuousEnd:
        Writer.U32(Call.DeviceIndex);
        Writer.U32(Bit(Call.HasIOStatus, IOStatusBit));
        Writer.U32(Call.IOStatus);
        break;
    }
    return Writer.Finish();
}

TCall DecodeRequest(uint32_t Kind, std::span<const uint8_t> Body) {
    // The range test comes before the cast, so F is always one of the eight functions and
    // FunctionName never falls through.
    if (Kind < uint32_t(TFunction::CloseDevice) || Kind > uint32_t(TFunction::BulkContinuousEnd))
        throw TProtocolError("a message of kind " + std::to_string(Kind) + " is no request");
    TCall Call;
    const TFunction F = TFunction(Kind);
    Call.Function = F;
    TReader Reader(Body, std::string(FunctionName(F)) + ": the request");
    switch (F) {
    case TFunction::CloseDevice:
        Call.DeviceIndex = Reader.U32();
        break;
    case TFunction::GetDevices:
        break;
    case TFunction::QueryDeviceInfo: {
        Call.DeviceIndex = Reader.U32();
        const uint32_t Present =
            Reader.Present(ProductIDBit | NameSizeBit | NameBit | Extra1Bit | Extra2Bit);
        Call.HasProductID = Present & ProductIDBit;
        Call.HasNameSize = Present & NameSizeBit;
        Call.HasName = Present & NameBit;
        Call.HasExtra1 = Present & Extra1Bit;
        Call.HasExtra2 = Present & Extra2Bit;
        Call.ProductID = Reader.U32();
        Call.NameSize = Reader.U32();
        Call.Extra1 = Reader.U32();
        Call.Extra2 = Reader.U32();
        const uint32_t NameBytes = Reader.U32();
        // The name length is checked before ReadInto sizes the buffer, so no body can make the
        // host allocate more than 4096 bytes for a name.
        CheckLength(F, "request", "name buffer", NameBytes, NameBytesOf(Call), MaxNameBytes);
        ReadInto(Reader, Call.Name, NameBytes);
        break;
    }
    case TFunction::ClearFIFO:
        Call.DeviceIndex = Reader.U32();
        Call.Method = Reader.U32();
        break;
    case TFunction::SetConfig: {
        Call.DeviceIndex = Reader.U32();
        const uint32_t Present = Reader.Present(ConfigBit | ConfigSizeBit);
        Call.HasConfig = Present & ConfigBit;
        Call.HasConfigSize = Present & ConfigSizeBit;
        Call.ConfigSize = Reader.U32();
        const uint32_t ConfigBytes = Reader.U32();
        CheckBlock("request", ConfigBytes, Call);
        ReadInto(Reader, Call.Config, ConfigBytes);
        break;
    }
    case TFunction::RingStart:
        Call.DeviceIndex = Reader.U32();
        Call.RingBufferSize = Reader.U32();
        Call.PacketCount = Reader.U32();
        break;
    case TFunction::ReadData: {
        Call.DeviceIndex = Reader.U32();
        const uint32_t Present = Reader.Present(ReadConfigBit | ScanCountBit | ScansBit);
        Call.HasConfig = Present & ReadConfigBit;
        Call.HasScanCount = Present & ScanCountBit;
        Call.HasScans = Present & ScansBit;
        Call.ScanCount = Reader.U32();
        const uint32_t ConfigBytes = Reader.U32();
        const uint32_t ScanRecords = Reader.U32();
        Call.Timeout = Reader.F64();
        // Timeout is read before the checks because it precedes the buffers on the wire. Both
        // lengths are checked before either buffer is allocated.
        CheckBlock("request", ConfigBytes, Call);
        CheckLength(F, "request", "scan buffer", ScanRecords, ScanRecordsOf(Call), MaxScanRecords);
        ReadInto(Reader, Call.Config, ConfigBytes);
        ReadInto(Reader, Call.Scans, ScanRecords);
        break;
    }
    case TFunction::BulkContinuousEnd:
        Call.DeviceIndex = Reader.U32();
        // IOStatus is always on the wire, so it is read even when the pointer is absent.
        Call.HasIOStatus = Reader.Present(IOStatusBit) & IOStatusBit;
        Call.IOStatus = Reader.U32();
        break;
    }
    // End applies to every function, so a CloseDevice request with an 8-byte body is refused.
    Reader.End();
    return Call;
}

TMessage EncodeReply(const TCall& Call) {
    // A reply's Kind is the function's number plus 0x100: ADC_ReadData's reply is 0x107.
    TWriter Writer(ReplyOffset + uint32_t(Call.Function));
    Writer.U32(Call.Result);
    switch (Call.Function) {
    case TFunction::QueryDeviceInfo:
        Writer.U32(Call.ProductID);
        Writer.U32(Call.NameSize);
        Writer.U32(Call.Extra1);
        Writer.U32(Call.Extra2);
        // Name.size() must still be the request's length, because DecodeReply on the other side
        // refuses any other.
        Writer.U32(uint32_t(Call.Name.size()));
        Writer.Raw(Call.Name.data(), Call.Name.size());
        break;
    case TFunction::SetConfig:
        Writer.U32(Call.ConfigSize);
        Writer.U32(uint32_t(Call.Config.size()));
        Writer.Raw(Call.Config.data(), Call.Config.size());
        break;
    case TFunction::ReadData:
        Writer.U32(Call.ScanCount);
        Writer.U32(uint32_t(Call.Config.size()));
        Writer.U32(uint32_t(Call.Scans.size()));
        Writer.Raw(Call.Config.data(), Call.Config.size());
        Writer.Raw(Call.Scans.data(), Call.Scans.size() * ScanBytes);
        break;
    case TFunction::BulkContinuousEnd:
        Writer.U32(Call.IOStatus);
        break;
    // CloseDevice, GetDevices, ClearFIFO and RingStart carry only Result.
    default:
        break;
    }
    return Writer.Finish();
}

void DecodeReply(std::span<const uint8_t> Body, TCall& Call) {
    // Call must still hold the request's buffers, because each reply buffer is copied into them in
    // place. A throw midway leaves Call with Result and some values already replaced.
    const TFunction F = Call.Function;
    TReader Reader(Body, std::string(FunctionName(F)) + ": the reply");
    Call.Result = Reader.U32();
    switch (F) {
    case TFunction::QueryDeviceInfo: {
        Call.ProductID = Reader.U32();
        Call.NameSize = Reader.U32();
        Call.Extra1 = Reader.U32();
        Call.Extra2 = Reader.U32();
        const uint32_t NameBytes = Reader.U32();
        // Requiring the request's length is what keeps the copy below inside Call.Name. A longer
        // name is refused before Raw runs.
        CheckLength(F, "reply", "name buffer", NameBytes, Call.Name.size(), MaxNameBytes);
        Reader.Raw(Call.Name.data(), NameBytes);
        break;
    }
    case TFunction::SetConfig: {
        Call.ConfigSize = Reader.U32();
        const uint32_t ConfigBytes = Reader.U32();
        CheckLength(F, "reply", "configuration block", ConfigBytes, Call.Config.size(),
                    MaxConfigBytes);
        Reader.Raw(Call.Config.data(), ConfigBytes);
        break;
    }
    case TFunction::ReadData: {
        Call.ScanCount = Reader.U32();
        const uint32_t ConfigBytes = Reader.U32();
        const uint32_t ScanRecords = Reader.U32();
        CheckLength(F, "reply", "configuration block", ConfigBytes, Call.Config.size(),
                    MaxConfigBytes);
        // A reply of 43 records for a 42-record buffer is refused here, before Raw copies into
        // Scans.
        CheckLength(F, "reply", "scan buffer", ScanRecords, Call.Scans.size(), MaxScanRecords);
        Reader.Raw(Call.Config.data(), ConfigBytes);
        Reader.Raw(Call.Scans.data(), size_t(ScanRecords) * ScanBytes);
        break;
    }
    case TFunction::BulkContinuousEnd:
        Call.IOStatus = Reader.U32();
        break;
    default:
        break;
    }
    Reader.End();
}

} // namespace DeviceHost
