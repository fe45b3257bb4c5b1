// One timer tick's worth of CSV rows (42 scans) formatted into one text, side by side with the
// same rows from snprintf("%u,%.15g,%.15g\r\n"). Both counters read as time per row.
//
//   build/bench/core/csv_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/CsvFormat.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int RowsPerTick = 42;

struct TScan {
    std::uint32_t Timestamp;
    double Volts0, Volts1;
};

// Data set 0: readings of a 16-bit converter in the ±10 V range, as the device delivers them.
// Data set 1: arbitrary doubles of the same size, whose shortest forms are 16-17 digits long.
std::vector<TScan> MakeTick(int DataSet) {
    std::mt19937_64 Random(42);
    std::uniform_int_distribution<int> Code(0, 65535);
    std::uniform_real_distribution<double> Volts(-10, 10);
    std::vector<TScan> Scans;
    for (int I = 0; I < RowsPerTick; ++I) {
        const std::uint32_t Timestamp = 1500000u + 1000u * I;
        if (DataSet == 0)
            Scans.push_back(
                {Timestamp, Code(Random) * 20.0 / 65536 - 10, Code(Random) * 20.0 / 65536 - 10});
        else
            Scans.push_back({Timestamp, Volts(Random), Volts(Random)});
    }
    return Scans;
}

void SetPerRow(benchmark::State& State) {
    State.counters["per_row"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * RowsPerTick,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AppendCsvRow(benchmark::State& State) {
    const std::vector<TScan> Scans = MakeTick(static_cast<int>(State.range(0)));
    std::string Text;
    Text.reserve(RowsPerTick * 64);
    for (auto _ : State) {
        Text.clear();
        for (const TScan& Scan : Scans)
            AppendCsvRow(Text, Scan.Timestamp, Scan.Volts0, Scan.Volts1, '.');
        benchmark::DoNotOptimize(Text.data());
        benchmark::ClobberMemory();
    }
    SetPerRow(State);
}
BENCHMARK(BM_AppendCsvRow)->Arg(0)->Arg(1);

void BM_SnprintfRow(benchmark::State& State) {
    const std::vector<TScan> Scans = MakeTick(static_cast<int>(State.range(0)));
    std::string Text;
    Text.reserve(RowsPerTick * 64);
    for (auto _ : State) {
        Text.clear();
        for (const TScan& Scan : Scans) {
            char Row[96];
            const int Length = std::snprintf(Row, sizeof Row, "%u,%.15g,%.15g\r\n", Scan.Timestamp,
                                             Scan.Volts0, Scan.Volts1);
            Text.append(Row, Length);
        }
        benchmark::DoNotOptimize(Text.data());
        benchmark::ClobberMemory();
    }
    SetPerRow(State);
}
BENCHMARK(BM_SnprintfRow)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
