#pragma once

// Every call the program makes into the device library goes through one TLibraryCalls, so that
// another thread can tell whether the program's thread is inside the library, in which call and
// since when: a library call that never returns is otherwise invisible, and with it the program
// that waits for it. The table's own functions are called as they are, with the same arguments.

#include "device/VordaxApi.h"
#include "devicehost/HostedLibrary.h"

#include <chrono>
#include <mutex>
#include <optional>

class TLibrarySource;

class TLibraryCalls {
  public:
    using TClock = std::chrono::steady_clock;

    // The call the program's thread is inside.
    struct TInside {
        const char* Function; // the library's name for it: "ADC_ReadData"
        TClock::time_point Since;
    };

    // Library must outlive this object, and so must Source: the source Library comes from, when
    // its host is to be watched and ended (a table given alone counts as in process).
    explicit TLibraryCalls(const TVordaxLibrary& Library, TLibrarySource* Source = nullptr)
        : FLibrary(Library), FSource(Source) {}
    TLibraryCalls(const TLibraryCalls&) = delete;
    TLibraryCalls& operator=(const TLibraryCalls&) = delete;

    uint32_t CloseDevice(uint32_t DeviceIndex);
    uint32_t GetDevices();
    uint32_t QueryDeviceInfo(uint32_t DeviceIndex, uint32_t* ProductID, uint32_t* NameSize,
                             char* Name, uint32_t* Extra1, uint32_t* Extra2);
    uint32_t ClearFIFO(uint32_t DeviceIndex, uint32_t Method);
    uint32_t SetConfig(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ConfigSize);
    uint32_t RingStart(uint32_t DeviceIndex, uint32_t RingBufferSize, uint32_t PacketCount);
    uint32_t ReadData(uint32_t DeviceIndex, uint8_t* Config, uint32_t* ScanCount,
                      TScanRecord* Scans, double Timeout);
    uint32_t BulkContinuousEnd(uint32_t DeviceIndex, uint32_t* IOStatus);

    // The call in progress, if any. Any thread.
    std::optional<TInside> Inside() const;

    // For the one who ends the process because a call does not return: from the moment this lock
    // is taken, the program's thread, should the library ever give it back, waits at the
    // library's door instead of going on with a run that is being wound up under it. Taken, it
    // also makes everything the program's thread did before entering the library visible.
    std::unique_lock<std::mutex> Hold() { return std::unique_lock(FMutex); }
    // The call in progress, for the holder of Hold().
    std::optional<TInside> Inside(const std::unique_lock<std::mutex>& Held) const;

    // The library runs in a host of its own (LibrarySource.h).
    bool Hosted() const noexcept;
    // How that host was lost; none while it serves and always in process. Any thread.
    std::optional<THostCrash> HostLost() const;
    // Ends that host, releasing the call that waits for it; nothing in process. Any thread.
    void EndHost() noexcept;
    // A fresh host after the last one was lost (TLibrarySource::Renew); nothing otherwise. Raises
    // Exception when it cannot start. Between calls, on the program's thread.
    void RenewHost();

  private:
    template <class TCall> uint32_t Call(const char* Function, TCall&& Body);

    const TVordaxLibrary& FLibrary;
    TLibrarySource* FSource;
    mutable std::mutex FMutex;
    // Guarded by FMutex.
    const char* FFunction = nullptr;
    TClock::time_point FSince;
};
