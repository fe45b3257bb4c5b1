// One timer tick of a run without the timer: a read of up to 42 scans, the rows of a logged run
// queued as one text, the latest reading kept. The device library is a stand-in that hands out
// the simulator's scans at once, so only the program's own work is timed; the real log writer
// writes the texts to a temporary file meanwhile, as in a run.
//
// Besides the mean, each benchmark reports the median and the 99th percentile of single ticks
// and the 99th percentile as a share of the 15 ms period.

#include "device/SimulatedDevice.h"
#include "run/Acquisition.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint64_t GNextScan = 0;
uint32_t GScansPerRead = 42;

uint32_t NoOp2(uint32_t, uint32_t) {
    return 0;
}
uint32_t NoOp1(uint32_t) {
    return 0;
}
uint32_t NoDevices() {
    return 0;
}
uint32_t NoInfo(uint32_t, uint32_t*, uint32_t*, char*, uint32_t*, uint32_t*) {
    return 1;
}
uint32_t SetConfig(uint32_t, uint8_t*, uint32_t*) {
    return 0;
}
uint32_t RingStart(uint32_t, uint32_t, uint32_t) {
    return 0;
}
uint32_t End(uint32_t, uint32_t*) {
    return 0;
}

uint32_t ReadData(uint32_t, uint8_t* Config, uint32_t* ScanCount, TScanRecord* Scans, double) {
    // The simulator's values, precomputed: the stand-in itself should cost next to nothing.
    static const std::array<TScanRecord, 1000> Pattern = [] {
        std::array<TScanRecord, 1000> Result{};
        for (uint64_t I = 0; I < Result.size(); ++I)
            Result[I] = TSimulatedDevice::ScanAt(I, 1, 1);
        return Result;
    }();
    (void)Config;
    const uint32_t Count = std::min(*ScanCount, GScansPerRead);
    for (uint32_t I = 0; I < Count; ++I, ++GNextScan) {
        Scans[I] = Pattern[GNextScan % Pattern.size()];
        Scans[I].Ticks = static_cast<double>(GNextScan) * TSimulatedDevice::TicksPerScan;
    }
    *ScanCount = Count;
    return 0;
}

const TVordaxLibrary StandIn = {NoOp1,     NoDevices, NoInfo,   NoOp2,
                                SetConfig, RingStart, ReadData, End};

void Tick(benchmark::State& State, bool Logged) {
    GScansPerRead = static_cast<uint32_t>(State.range(0));
    GNextScan = 0;
    const std::string FileName =
        (std::filesystem::temp_directory_path() / "questrovia-tick-bench.csv").string();
    TAcquisition Acquisition(StandIn);
    TStartOptions Options;
    Options.DeviceIndex = 0;
    Options.Naming = Logged ? TLogNaming::GivenName : TLogNaming::None;
    Options.GivenName = FileName;
    Acquisition.Start(Options);

    std::vector<double> Micros;
    Micros.reserve(1 << 20);
    for (auto _ : State) {
        const auto Begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Acquisition.Tick('.'));
        const auto Took = std::chrono::steady_clock::now() - Begin;
        if (Micros.size() < Micros.capacity())
            Micros.push_back(std::chrono::duration<double, std::micro>(Took).count());
    }
    // The writer drains outside the timed ticks. The iterations are fixed so that the file stays
    // a few tens of megabytes.
    Acquisition.StopAndClose(std::chrono::seconds(10));
    std::remove(FileName.c_str());

    std::sort(Micros.begin(), Micros.end());
    const auto At = [&](double Share) {
        return Micros[std::min(Micros.size() - 1, static_cast<size_t>(Share * Micros.size()))];
    };
    State.counters["p50_us"] = At(0.50);
    State.counters["p99_us"] = At(0.99);
    State.counters["p99_of_period"] = At(0.99) / 15000.0;
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
}

void LoggedTick(benchmark::State& State) {
    Tick(State, true);
}
void UnloggedTick(benchmark::State& State) {
    Tick(State, false);
}

// 42 is a full read; 15 is what a tick finds at the simulator's 1,000 scans per second.
BENCHMARK(LoggedTick)->Arg(42)->Arg(15)->Iterations(20000);
BENCHMARK(UnloggedTick)->Arg(42)->Arg(15)->Iterations(20000);

} // namespace

BENCHMARK_MAIN();
