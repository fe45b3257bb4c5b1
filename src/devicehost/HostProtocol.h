#pragma once

// The device host's protocol: how the program has questrovia-device-host call the device library
// loaded in it, and how the answer comes back. The host is a small process of its own, so that a
// 32-bit library serves a 64-bit program, and a library that crashes or hangs takes only the host
// with it.
//
// Transport. The program writes to the host's standard input and reads its standard output
// (StandardPipes.h and PipedChild.h). One request at a time, each answered by exactly one reply
// before the next is sent. The program ends the session by closing its end; the host then exits
// with status 0.
//
// Messages. Each is an 8-byte head, then its body:
//     u32 Kind        what the message is (below)
//     u32 BodyBytes   the length of the body that follows
// u32 is 4 bytes, f64 an IEEE double of 8, both little-endian as x86 holds them in memory (both
// sides are x86, 32- or 64-bit). A scan record is its 24 bytes as TScanRecord holds them (three
// f64): nothing is converted, a NaN keeps its bits. Nothing is padded or aligned.
//
// Hello (Kind 0x48, host to program, once, first and unasked):
//     u32 Version (1), u32 PointerBits (32 or 64), u32 Loaded (1 or 0), u32 TextBytes, the text:
//     the library's path as loaded, or why it cannot serve ("The device library X lacks the
//     function Y."). A host whose library cannot serve exits with status 3 after saying so.
//
// Calls. The request's Kind is the function's number below, the reply's that number + 0x100.
// Present has a bit per pointer argument, set where the caller's pointer is not null; what a
// pointer points to travels both ways, the caller's values in the request and the values after
// the call in the reply, so that whatever the library leaves alone comes back as the caller had
// it, and a null pointer reaches the library as null.
//   1 VORDAX_CloseDevice    u32 Index                                         -> u32 Status
//   2 GetDevices            (empty)                                           -> u32 Mask
//   3 QueryDeviceInfo       u32 Index, u32 Present (1 ProductID, 2 NameSize, 4 Name, 8 Extra1,
//                           16 Extra2), u32 ProductID, u32 NameSize, u32 Extra1, u32 Extra2,
//                           u32 NameBytes, the name buffer
//                           -> u32 Status, u32 ProductID, u32 NameSize, u32 Extra1, u32 Extra2,
//                              u32 NameBytes, the name buffer
//   4 VORDAX_ClearFIFO      u32 Index, u32 Method                             -> u32 Status
//   5 ADC_SetConfig         u32 Index, u32 Present (1 Config, 2 ConfigSize), u32 ConfigSize,
//                           u32 ConfigBytes, the block
//                           -> u32 Status, u32 ConfigSize, u32 ConfigBytes, the block
//   6 ADC_BulkContinuousRingStart  u32 Index, u32 RingBufferSize, u32 PacketCount -> u32 Status
//   7 ADC_ReadData          u32 Index, u32 Present (1 Config, 2 ScanCount, 4 Scans),
//                           u32 ScanCount, u32 ConfigBytes, u32 ScanRecords, f64 Timeout,
//                           the block, the scan buffer
//                           -> u32 Status, u32 ScanCount, u32 ConfigBytes, u32 ScanRecords,
//                              the block, the scan buffer
//   8 ADC_BulkContinuousEnd u32 Index, u32 Present (1 IOStatus), u32 IOStatus
//                           -> u32 Status, u32 IOStatus
// The buffers travel whole, both ways: NameBytes is *NameSize (the capacity) where both NameSize
// and Name are given, else 0; ScanRecords is *ScanCount (the capacity) where ScanCount and Scans
// are given, else 0; ConfigBytes is 0 for a null block and *ConfigSize where ADC_SetConfig is
// given both. Otherwise the block has no size argument (ADC_ReadData's never has): the program
// says how many bytes cross (its block is the two channels' range codes). The counts the library
// reports (*NameSize, *ScanCount after the call) travel as the values they are, even where they
// exceed the buffer: what the caller makes of them is the caller's business, as in process.
//
// Safety checks, on both sides, before a byte is taken as meaning anything:
// - the head's Kind is the one expected (a request's on the host; on the program's side the
//   reply to the request just sent), and BodyBytes is within the bound of that kind;
// - every buffer length is within its bound (MaxNameBytes, MaxConfigBytes, MaxScanRecords) and
//   agrees with the counts it derives from; in a reply, each buffer has exactly the length the
//   request gave it, so a name longer than the buffer or more scans than the capacity asked for
//   is refused;
// - the body has exactly the length its fields add up to; Present has no bit beyond the
//   function's.
// The host ends with status 4 and says why on its standard error when a request breaks them; the
// program treats a reply that breaks them as a crash of the host (HostedLibrary.h).

#include "device/VordaxApi.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace DeviceHost {

inline constexpr uint32_t ProtocolVersion = 1;
inline constexpr size_t HeadBytes = 8;
inline constexpr uint32_t HelloKind = 0x48;
inline constexpr uint32_t ReplyOffset = 0x100;

// The bounds. Far above what any device library needs (the program offers a 256-byte name
// buffer, a 2-byte block and 42 scans), far below what would let a wrong length make either side
// allocate without limit.
inline constexpr uint32_t MaxNameBytes = 4096;
inline constexpr uint32_t MaxConfigBytes = 1024;
inline constexpr uint32_t MaxScanRecords = 65536;
inline constexpr uint32_t MaxTextBytes = 4096;

// The host's exit statuses.
inline constexpr int ExitEnded = 0; // the program closed its end
inline constexpr int ExitUsage = 2; // not given one library path
inline constexpr int ExitLibraryCannotServe = 3;
inline constexpr int ExitProtocolViolation = 4; // a request broke the protocol
inline constexpr int ExitPipeFailed = 5;        // the reply could not be written

enum class TFunction : uint32_t {
    CloseDevice = 1,
    GetDevices,
    QueryDeviceInfo,
    ClearFIFO,
    SetConfig,
    RingStart,
    ReadData,
    BulkContinuousEnd,
};

// The library's name for the function: "ADC_ReadData".
const char* FunctionName(TFunction Function) noexcept;

// A message that breaks the protocol, with what is wrong: "ADC_ReadData: the reply carries 43
// scan records for a buffer of 42".
class TProtocolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One call's arguments and results as they cross. A pointer argument is a Has flag and the value
// or buffer behind it; the buffers hold exactly what crosses.
struct TCall {
    TFunction Function = TFunction::GetDevices;
    uint32_t DeviceIndex = 0;
    uint32_t Method = 0;                          // VORDAX_ClearFIFO
    uint32_t RingBufferSize = 0, PacketCount = 0; // ADC_BulkContinuousRingStart
    double Timeout = 0;                           // ADC_ReadData
    bool HasProductID = false, HasNameSize = false, HasName = false, HasExtra1 = false,
         HasExtra2 = false;
    uint32_t ProductID = 0, NameSize = 0, Extra1 = 0, Extra2 = 0;
    std::vector<char> Name;
    bool HasConfig = false, HasConfigSize = false;
    uint32_t ConfigSize = 0;
    std::vector<uint8_t> Config;
    bool HasScanCount = false, HasScans = false;
    uint32_t ScanCount = 0;
    std::vector<TScanRecord> Scans;
    bool HasIOStatus = false;
    uint32_t IOStatus = 0;
    // What the function returned: a status, or GetDevices' mask.
    uint32_t Result = 0;
};

// A whole message: head and body.
using TMessage = std::vector<uint8_t>;

// The head's two fields, from its HeadBytes bytes.
struct THead {
    uint32_t Kind = 0;
    uint32_t BodyBytes = 0;
};
THead ReadHead(const uint8_t (&Head)[HeadBytes]) noexcept;
// The largest body a message of Kind may have; 0 for a kind that is no message of the protocol
// (and for GetDevices' request, which has none).
uint32_t MaxBodyBytes(uint32_t Kind) noexcept;

TMessage EncodeHello(bool Loaded, const std::string& Text);
struct THello {
    uint32_t Version = 0;
    uint32_t PointerBits = 0;
    bool Loaded = false;
    std::string Text;
};
THello DecodeHello(std::span<const uint8_t> Body);

// Raises TProtocolError when Count, the length of What ("name buffer") in a call of Function, is
// beyond Bound: for the program to check a length before it copies that much of its caller's
// memory.
void CheckBound(TFunction Function, const char* What, uint64_t Count, uint32_t Bound);

// The request for Call. Raises TProtocolError when a buffer is beyond its bound or disagrees
// with its count (the program's own call breaking the protocol).
TMessage EncodeRequest(const TCall& Call);
// The call a request of Kind asks for, with its buffers as the caller had them.
TCall DecodeRequest(uint32_t Kind, std::span<const uint8_t> Body);
// The reply to Call, after the library has filled it in.
TMessage EncodeReply(const TCall& Call);
// Takes the reply of the request made for Call into Call: its result, the values behind its
// pointers and its buffers, each of the length the request gave it.
void DecodeReply(std::span<const uint8_t> Body, TCall& Call);

} // namespace DeviceHost
