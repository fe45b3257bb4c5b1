/*
 * Tests of TSimulatedDevice on a clock that only the test moves. The fixture hands the simulator a
 * lambda that returns Now, so each test adds to Now and then calls the device as the program does.
 * Scans accrue at one per millisecond. ScanAt(K, R0, R1) is the expected record for scan K, and
 * SameScan compares records byte for byte. A run needs Configure before Start, because SetConfig
 * fails while running, and Start before Read or End; the last test instead drives the process-wide
 * SimulatedLibrary table on the real steady clock.
 */
#include "device/SimulatedDevice.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t Millisecond = 1'000'000; // in the clock's nanoseconds
constexpr uint32_t ProgramRing = 0x4000000;
// The division truncates, so the ring holds only whole records; RingScans is the backlog the ring
// can keep before the oldest scan is lost.
constexpr uint32_t RingScans = ProgramRing / sizeof(TScanRecord); // 2,796,202

// A simulator on a clock that only the test moves.
class SimulatedDeviceTest : public ::testing::Test {
  protected:
    uint64_t Now = 5'000'000'000; // an arbitrary origin: only differences count
    // The lambda reads Now at every call; Now is declared above Device so that it is initialised
    // before the simulator can read it.
    TSimulatedDevice Device{[this] { return Now; }};

    void Configure(uint8_t Range0, uint8_t Range1) {
        uint8_t Config[2] = {Range0, Range1};
        uint32_t Size = 2;
        // An ASSERT in a void helper returns from the helper only, so the calling test goes on
        // after a failure.
        ASSERT_EQ(Device.SetConfig(0, Config, &Size), SimulatedStatus::Success);
    }
    void Start() {
        ASSERT_EQ(Device.BulkContinuousRingStart(0, ProgramRing, 2048), SimulatedStatus::Success);
    }
    // Reads as the program does: at most 42 scans.
    std::vector<TScanRecord> Read(uint32_t Capacity = 42) {
        std::vector<TScanRecord> Scans(Capacity);
        // Count goes in as the capacity and comes back as the number delivered, which is why the
        // vector is cut down to it.
        uint32_t Count = Capacity;
        EXPECT_EQ(Device.ReadData(0, nullptr, &Count, Scans.data(), 0.1), SimulatedStatus::Success);
        EXPECT_LE(Count, Capacity);
        Scans.resize(Count);
        return Scans;
    }
    uint64_t ReadAll() {
        uint64_t Total = 0;
        // Now does not change inside this loop, so no scan accrues meanwhile and the loop ends at
        // the first empty read.
        for (auto Scans = Read(65536); !Scans.empty(); Scans = Read(65536))
            Total += Scans.size();
        return Total;
    }
    uint32_t End(uint32_t& IOStatus) {
        // Zeroed first, so any value seen afterwards was written by BulkContinuousEnd.
        IOStatus = 0;
        return Device.BulkContinuousEnd(0, &IOStatus);
    }
};

bool SameScan(const TScanRecord& A, const TScanRecord& B) {
    // Compares every byte, so -0 and 0 differ while identical NaN bit patterns match.
    return std::memcmp(&A, &B, sizeof A) == 0;
}

} // namespace

TEST_F(SimulatedDeviceTest, PresentsOneSupportedDeviceAtIndexZero) {
    EXPECT_EQ(Device.GetDevices(), 1u);
    char Name[256];
    uint32_t ProductID = 0, NameSize = 256;
    ASSERT_EQ(Device.QueryDeviceInfo(0, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    EXPECT_EQ(ProductID, VORDAX_PRODUCT_ID);
    EXPECT_EQ(std::string(Name, NameSize), "Simulated device");

    NameSize = 4; // a short buffer gets a truncated name, never more than it holds
    ASSERT_EQ(Device.QueryDeviceInfo(0, &ProductID, &NameSize, Name, nullptr, nullptr), 0u);
    EXPECT_EQ(std::string(Name, NameSize), "Simu");

    NameSize = 0; // no buffer at all: an empty name, and the further outputs are filled in
    uint32_t Extra1 = 7, Extra2 = 7;
    ASSERT_EQ(Device.QueryDeviceInfo(0, &ProductID, &NameSize, nullptr, &Extra1, &Extra2), 0u);
    EXPECT_EQ(NameSize, 0u);
    EXPECT_EQ(Extra1 + Extra2, 0u);
}

TEST_F(SimulatedDeviceTest, AccruesOneThousandScansPerSecond) {
    Start();
    EXPECT_TRUE(Read().empty()) << "nothing has accrued at the start";
    // Scan K completes (K+1) ms after the start: at 999,999 ns nothing has accrued, and one
    // nanosecond later scan 0 has.
    Now += Millisecond - 1;
    EXPECT_TRUE(Read().empty()) << "scan 0 is complete only after its millisecond";
    Now += 1;
    EXPECT_EQ(Read().size(), 1u);
    Now += 15 * Millisecond; // one timer period of the program
    // After 16 ms in all, 16 scans have accrued, and one of them was read above.
    EXPECT_EQ(ReadAll(), 15u);
    Now += 1000 * Millisecond;
    EXPECT_EQ(ReadAll(), 1000u);
}

TEST_F(SimulatedDeviceTest, DeliversEveryScanOnceAndInOrderAcrossManyReads) {
    Configure(3, 1);
    Start();
    uint64_t Expected = 0;
    // Uneven steps of time against reads of 42 at most: reads lag behind and catch up.
    for (int Step = 0; Step < 400; ++Step) {
        // Step 0 adds only 0.417 ms, while step 6 adds 78.417 ms, more than one read of 42 takes.
        // The 0.417 ms offset moves scan boundaries into the middle of steps.
        Now += (Step % 7) * 13 * Millisecond + 417'000;
        for (const auto& Scan : Read()) {
            ASSERT_TRUE(SameScan(Scan, TSimulatedDevice::ScanAt(Expected, 3, 1)))
                << "scan " << Expected;
            // Each scan is 32000 ticks later than the one before it; the values are whole numbers,
            // so an exact compare holds.
            ASSERT_EQ(Scan.Ticks, Expected * 32000.0);
            ++Expected;
        }
    }
    Expected += ReadAll();
    // Elapsed nanoseconds, truncated to whole milliseconds, give the number of completed scans.
    EXPECT_EQ(Expected, (Now - 5'000'000'000) / Millisecond) << "every accrued scan was read";
    uint32_t IOStatus = 1;
    EXPECT_EQ(End(IOStatus), SimulatedStatus::Success);
    EXPECT_EQ(IOStatus, 0u);
}

TEST_F(SimulatedDeviceTest, TheConfiguredRangesApplyToTheRun) {
    Configure(6, 2);
    Start();
    Now += 500 * Millisecond;
    const auto Scans = Read(500);
    ASSERT_EQ(Scans.size(), 500u);
    for (uint64_t K = 0; K < Scans.size(); ++K)
        ASSERT_TRUE(SameScan(Scans[K], TSimulatedDevice::ScanAt(K, 6, 2)));
}

TEST(SimulatedSignals, AreClippedToTheRangeAndQuantisedToSixteenBitSteps) {
    struct TCase {
        uint8_t Code;
        double Low, High;
    };
    // Each range code mapped to its low and high volts; the even codes are unipolar.
    const TCase Cases[] = {{0, 0, 10}, {1, -10, 10}, {2, 0, 5}, {3, -5, 5},
                           {4, 0, 2},  {5, -2, 2},   {6, 0, 1}, {7, -1, 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "range code " << int(C.Code));
        const double Step = (C.High - C.Low) / 65536;
        // The 65536 codes run from Low to High minus one step, so High itself is never produced.
        const double Top = C.High - Step; // the highest of the converter's codes
        bool SawLow = false, SawTop = false;
        // Four seconds cover a full period of both signals.
        for (uint64_t K = 0; K < 4000; ++K) {
            const auto Scan = TSimulatedDevice::ScanAt(K, C.Code, C.Code);
            for (double V : {Scan.Volts0, Scan.Volts1}) {
                ASSERT_GE(V, C.Low);
                ASSERT_LE(V, Top);
                const double Steps = (V - C.Low) / Step;
                // An integer number of steps above Low proves the value lies on the converter's
                // grid.
                ASSERT_EQ(Steps, std::floor(Steps)) << V << " is not on a converter step";
                SawLow |= V == C.Low;
                SawTop |= V == Top;
            }
        }
        // Both signals swing beyond every range but the widest.
        if (C.High < 10) {
            EXPECT_TRUE(SawLow);
            EXPECT_TRUE(SawTop);
        }
    }
    EXPECT_EQ(TSimulatedDevice::Convert(1000, 1), 10 - 20.0 / 65536);
    EXPECT_EQ(TSimulatedDevice::Convert(-1000, 1), -10);
    // 20/65536 is 5/16384, exact in binary, so these exact double compares hold. OnStep is -10 +
    // 36045 × Step, about 1.0003 V.
    const double Step = 20.0 / 65536, OnStep = -10 + 36045 * Step; // about 1 V
    EXPECT_EQ(TSimulatedDevice::Convert(OnStep, 1), OnStep);
    EXPECT_EQ(TSimulatedDevice::Convert(OnStep + 0.4 * Step, 1), OnStep) << "rounds to nearest";
    EXPECT_EQ(TSimulatedDevice::Convert(OnStep + 0.6 * Step, 1), OnStep + Step);
    EXPECT_EQ(TSimulatedDevice::Convert(OnStep - 0.6 * Step, 1), OnStep - Step);
}

TEST(SimulatedSignals, LookLikeASineAndATriangle) {
    // On ±10V the noise is the only departure from the ideal signals: a 5 V, 1 Hz sine on
    // channel 0 and a 4 s triangle between -2.5 V and 7.5 V on channel 1.
    const double Tolerance = 0.005 + 20.0 / 65536;
    for (uint64_t K : {0, 250, 500, 750, 1000, 2000, 3000, 4000, 123456}) {
        const auto Scan = TSimulatedDevice::ScanAt(K, 1, 1);
        const double Seconds = K / 1000.0;
        EXPECT_NEAR(Scan.Volts0, 5 * std::sin(2 * std::numbers::pi * Seconds), Tolerance) << K;
    }
    // Channel 1 rises 5 V per second from -2.5 V at 0 s to 7.5 V at 2 s, then falls back by 4 s.
    EXPECT_NEAR(TSimulatedDevice::ScanAt(0, 1, 1).Volts1, -2.5, Tolerance);
    EXPECT_NEAR(TSimulatedDevice::ScanAt(1000, 1, 1).Volts1, 2.5, Tolerance);
    EXPECT_NEAR(TSimulatedDevice::ScanAt(2000, 1, 1).Volts1, 7.5, Tolerance);
    EXPECT_NEAR(TSimulatedDevice::ScanAt(3000, 1, 1).Volts1, 2.5, Tolerance);
    EXPECT_NEAR(TSimulatedDevice::ScanAt(4000, 1, 1).Volts1, -2.5, Tolerance);
    // Two calls with the same arguments give the same bytes, which every comparison against ScanAt
    // in this file depends on.
    EXPECT_TRUE(SameScan(TSimulatedDevice::ScanAt(77, 3, 4), TSimulatedDevice::ScanAt(77, 3, 4)));
}

TEST_F(SimulatedDeviceTest, AReaderFarBehindLosesTheOldestScansAndTheEndReportsIt) {
    Start();
    Now += 100 * Millisecond;
    // 100 scans accrued and 10 were read, which leaves scans 10 to 99 unread: a backlog of 90.
    ASSERT_EQ(Read(10).size(), 10u);
    // Let the backlog grow to one scan more than the ring holds.
    Now += (uint64_t{RingScans} + 1 - 90) * Millisecond;
    const auto Scans = Read(42);
    ASSERT_EQ(Scans.size(), 42u);
    EXPECT_TRUE(SameScan(Scans[0], TSimulatedDevice::ScanAt(11, 0, 0)))
        << "scan 10, the oldest unread, was dropped";
    // After the first 42 are read, the ring still holds RingScans - 42 scans.
    EXPECT_EQ(ReadAll(), RingScans - 42u) << "the ring still holds the newest scans";
    uint32_t IOStatus = 0;
    EXPECT_EQ(End(IOStatus), SimulatedStatus::Success);
    EXPECT_EQ(IOStatus, SimulatedStatus::IOOverrun);

    // A reader that keeps exactly a full ring behind loses nothing.
    Start();
    // Start is accepted again after End. A backlog of exactly RingScans fits the ring, so End
    // reports IOStatus 0.
    Now += uint64_t{RingScans} * Millisecond;
    EXPECT_EQ(End(IOStatus), SimulatedStatus::Success);
    EXPECT_EQ(IOStatus, 0u);
}

TEST_F(SimulatedDeviceTest, OverflowIsNoticedEvenWithoutAnyRead) {
    Start();
    // End detects the overrun from the clock alone; no read is needed to notice it.
    Now += (uint64_t{RingScans} + 1) * Millisecond;
    uint32_t IOStatus = 0;
    EXPECT_EQ(End(IOStatus), SimulatedStatus::Success);
    EXPECT_EQ(IOStatus, SimulatedStatus::IOOverrun);
}

TEST_F(SimulatedDeviceTest, ClearFIFODiscardsWhatHasAccrued) {
    Start();
    Now += 30 * Millisecond;
    EXPECT_EQ(Device.ClearFIFO(0, 0), 0u);
    EXPECT_TRUE(Read().empty());
    Now += 2 * Millisecond;
    const auto Scans = Read();
    ASSERT_EQ(Scans.size(), 2u);
    // Clearing drops scans 0 to 29 but keeps the numbering, so the next scan delivered is 30.
    EXPECT_EQ(Scans[0].Ticks, 30 * 32000.0);
}

TEST_F(SimulatedDeviceTest, ARunCanFollowAnother) {
    Configure(0, 0);
    Start();
    Now += 50 * Millisecond;
    uint32_t IOStatus = 0;
    ASSERT_EQ(End(IOStatus), 0u);
    Configure(7, 5);
    Start();
    Now += 3 * Millisecond;
    const auto Scans = Read();
    ASSERT_EQ(Scans.size(), 3u);
    // A new Start counts from scan 0 again and uses the ranges set before it.
    EXPECT_TRUE(SameScan(Scans[0], TSimulatedDevice::ScanAt(0, 7, 5))) << "numbering restarts";
}

TEST_F(SimulatedDeviceTest, EachMisuseFailsWithItsStatus) {
    uint8_t Config[2] = {0, 0};
    uint32_t Size = 2, Count = 42, IOStatus = 0, ProductID = 0, NameSize = 256;
    TScanRecord Scans[42];
    char Name[256];
    const uint32_t NoDevice = 0xFFFFFFFFu; // what the program passes with no device selected

    struct TCase {
        const char* What;
        std::function<uint32_t()> Call;
        uint32_t Status;
    };
    // Every call in this table runs before any Start, so the device is idle throughout. Index 1
    // counts as no device because only index 0 exists. Status 2 is the value that
    // SimulatedStatus::InvalidArgument is compared with below, and 4 the value that NotRunning is
    // compared with.
    const TCase Idle[] = {
        {"close, no device", [&] { return Device.CloseDevice(NoDevice); }, 1},
        {"query, no device",
         [&] { return Device.QueryDeviceInfo(1, &ProductID, &NameSize, Name, nullptr, nullptr); },
         1},
        {"clear, no device", [&] { return Device.ClearFIFO(NoDevice, 0); }, 1},
        {"configure, no device", [&] { return Device.SetConfig(NoDevice, Config, &Size); }, 1},
        {"start, no device",
         [&] { return Device.BulkContinuousRingStart(NoDevice, ProgramRing, 2048); }, 1},
        {"read, no device", [&] { return Device.ReadData(NoDevice, Config, &Count, Scans, 0.1); },
         1},
        {"end, no device", [&] { return Device.BulkContinuousEnd(NoDevice, &IOStatus); }, 1},
        {"query, null product",
         [&] { return Device.QueryDeviceInfo(0, nullptr, &NameSize, Name, nullptr, nullptr); }, 2},
        {"configure, null block", [&] { return Device.SetConfig(0, nullptr, &Size); }, 2},
        {"configure, short block",
         [&] {
             uint32_t One = 1;
             return Device.SetConfig(0, Config, &One);
         },
         2},
        {"start, ring smaller than a scan",
         [&] { return Device.BulkContinuousRingStart(0, 23, 2048); }, 2},
        {"configure, range 8 on channel 0",
         [&] {
             uint8_t Bad[2] = {8, 0};
             return Device.SetConfig(0, Bad, &Size);
         },
         3},
        {"configure, range 255 on channel 1",
         [&] {
             uint8_t Bad[2] = {0, 255};
             return Device.SetConfig(0, Bad, &Size);
         },
         3},
        {"read while idle", [&] { return Device.ReadData(0, Config, &Count, Scans, 0.1); }, 4},
        {"end while idle", [&] { return Device.BulkContinuousEnd(0, &IOStatus); }, 4},
    };
    for (const auto& C : Idle)
        EXPECT_EQ(C.Call(), C.Status) << C.What;

    // While running, a second start or a configure returns AlreadyRunning. A null count or null
    // IOStatus still returns InvalidArgument.
    Start();
    EXPECT_EQ(Device.BulkContinuousRingStart(0, ProgramRing, 2048),
              SimulatedStatus::AlreadyRunning);
    EXPECT_EQ(Device.SetConfig(0, Config, &Size), SimulatedStatus::AlreadyRunning);
    EXPECT_EQ(Device.ReadData(0, Config, nullptr, Scans, 0.1), SimulatedStatus::InvalidArgument);
    EXPECT_EQ(Device.BulkContinuousEnd(0, nullptr), SimulatedStatus::InvalidArgument);
    // Closing the device ends its acquisition.
    EXPECT_EQ(Device.CloseDevice(0), SimulatedStatus::Success);
    EXPECT_EQ(Device.BulkContinuousEnd(0, &IOStatus), SimulatedStatus::NotRunning);
}

TEST(SimulatedLibraryTable, DrivesTheProcessWideDeviceOnTheSteadyClock) {
    // This table runs on the real steady clock, so the test waits with real sleeps.
    const TVordaxLibrary& Lib = SimulatedLibrary();
    EXPECT_EQ(Lib.GetDevices(), 1u);
    uint8_t Config[2] = {1, 1};
    uint32_t Size = 2;
    ASSERT_EQ(Lib.ADC_SetConfig(0, Config, &Size), 0u);
    ASSERT_EQ(Lib.ADC_BulkContinuousRingStart(0, ProgramRing, 2048), 0u);
    TScanRecord Scans[42];
    uint32_t Count = 0;
    // Polls at most 200 times at 5 ms each, about a second in all. Count is reset to 42 before
    // each call because ReadData overwrites it.
    for (int Attempt = 0; Attempt < 200 && Count == 0; ++Attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Count = 42;
        ASSERT_EQ(Lib.ADC_ReadData(0, Config, &Count, Scans, 0.1), 0u);
    }
    ASSERT_GT(Count, 0u) << "no scan accrued within a second";
    // The first scan delivered is scan 0 of the ranges configured above.
    EXPECT_TRUE(SameScan(Scans[0], TSimulatedDevice::ScanAt(0, 1, 1)));
    uint32_t IOStatus = 0;
    EXPECT_EQ(Lib.ADC_BulkContinuousEnd(0, &IOStatus), 0u);
    EXPECT_EQ(IOStatus, 0u);
}
