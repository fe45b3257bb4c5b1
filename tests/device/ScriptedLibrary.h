#pragma once

// A device library whose answers a test writes in advance and which records every call it gets,
// so that the window can be tested against any behaviour of a device library, including the
// nonsense a faulty one may return. The table's functions forward to the one TScriptedLibrary
// alive at the time; only one may exist at a time, and the functions must be called from one
// thread (the window's), like the real library.

#include "device/VordaxApi.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One call, as the library received it. What goes into Args, per function:
//   VORDAX_CloseDevice           {index}
//   GetDevices                   {}
//   QueryDeviceInfo              {index, *NameSize before the call}
//   VORDAX_ClearFIFO             {index, method}
//   ADC_SetConfig                {index, *ConfigSize before the call}          + Config
//   ADC_BulkContinuousRingStart  {index, ring buffer size, packet count}
//   ADC_ReadData                 {index, *ScanCount before the call}           + Config, Timeout
//   ADC_BulkContinuousEnd        {index, *IOStatus before the call}
// A null pointer where a value is expected is recorded as ScriptedNullPointer.
struct TScriptedCall {
    std::string Function;
    std::vector<uint64_t> Args;
    std::vector<uint8_t> Config; // the two bytes of the configuration block, empty when null
    double Timeout = 0;
    bool NullExtras = false; // QueryDeviceInfo: were both extra outputs null?
};

inline constexpr uint64_t ScriptedNullPointer = ~uint64_t{0};

struct TScriptedDevice {
    uint32_t Index = 0;
    uint32_t ProductID = VORDAX_PRODUCT_ID;
    std::string Name;
    // The length reported back instead of Name.size() (e.g. 300, more than the buffer offered).
    // Only min(Name.size(), capacity offered) bytes are ever copied into the caller's buffer.
    std::optional<uint32_t> ReportedNameLength = std::nullopt;
    // Returned by QueryDeviceInfo; the outputs are written whatever it is.
    uint32_t QueryStatus = 0;
};

// The answer to one ADC_ReadData call. The scans are written whatever the status is (at most as
// many as the caller's capacity); the count reported is ReportedCount when set (e.g. 50, more
// than asked for), otherwise the number of scans written.
struct TScriptedRead {
    uint32_t Status = 0;
    std::vector<TScanRecord> Scans;
    std::optional<uint32_t> ReportedCount = std::nullopt;
};

class TScriptedLibrary {
  public:
    TScriptedLibrary(); // becomes the current script; throws std::logic_error if one exists
    ~TScriptedLibrary();
    TScriptedLibrary(const TScriptedLibrary&) = delete;
    TScriptedLibrary& operator=(const TScriptedLibrary&) = delete;

    // Function pointers that reach the current script.
    const TVordaxLibrary& Table() const;

    // GetDevices returns Mask. QueryDeviceInfo answers from Devices by index; for an index with no
    // entry in Devices (present in Mask or not) it fails with status 1 and writes nothing.
    uint32_t Mask = 0;
    std::vector<TScriptedDevice> Devices;
    // Returned by VORDAX_CloseDevice and VORDAX_ClearFIFO, which the program ignores.
    uint32_t CloseStatus = 0, ClearStatus = 0;
    uint32_t SetConfigStatus = 0, RingStartStatus = 0, EndStatus = 0;
    // Written to *IOStatus by ADC_BulkContinuousEnd when set; left untouched when not.
    std::optional<uint32_t> EndIOStatus;
    // One per ADC_ReadData call, taken from the front; when empty a read gives EveryRead, or
    // without it status 0, 0 scans.
    std::deque<TScriptedRead> Reads;
    std::optional<TScriptedRead> EveryRead;
    // Every call, in order.
    std::vector<TScriptedCall> Calls;
    // Told of each call as it arrives, recorded and before anything else happens.
    std::function<void(const TScriptedCall&)> OnCall;
    // A call to this function, once recorded, crashes the process as a faulty library would
    // (ScriptedCrash.h).
    std::string CrashIn;
    // A call to this function, once recorded, never returns, as a driver that lost its device.
    std::string HangIn;
    // Calls to CrashIn and HangIn that are answered as usual before the one that crashes or hangs.
    uint64_t CrashSpared = 0;
    uint64_t HangSpared = 0;

    std::vector<std::string> CallNames() const;
    // The calls of one function, in order.
    std::vector<TScriptedCall> CallsTo(const std::string& Function) const;
};
