// The figures of the log reader on a big log, one process per measurement so that each has its
// own peak memory (scripts/measure-log runs them under /usr/bin/time beside pandas):
//
//   log_measure make FILE ROWS        a log of ROWS scans of the simulator at ±10V, made by the
//                                     program's own row formatting, with a few gaps
//   log_measure load FILE [BITS [KIB]] reads it whole; prints the wall time of the read and what
//                                     the engine holds (BITS: the pyramid's factor is 2^BITS;
//                                     KIB: the piece parsed at a time)
//   log_measure queries FILE [BITS]   reads it, then: statistics of random spans through the
//                                     pyramid against a pass over their rows (median times and
//                                     whether they agree), envelopes of 1,000 columns, and
//                                     Refresh after appending 1,000 rows (the file is cut back
//                                     to its size at the end)

#include "core/CsvFormat.h"
#include "device/SimulatedDevice.h"
#include "logfile/LogFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Scan K of the simulator, every 2,000,003rd scan followed by a gap of 250 lost scans.
uint32_t TimeOf(uint64_t K) {
    const uint64_t Lost = K / 2'000'003 * 250;
    return TicksToMicroseconds(TSimulatedDevice::ScanAt(K + Lost, 1, 1).Ticks);
}

void AppendScan(std::string& Text, uint64_t K) {
    const TScanRecord Scan = TSimulatedDevice::ScanAt(K, 1, 1);
    AppendCsvRow(Text, TimeOf(K), Scan.Volts0, Scan.Volts1, '.');
}

int Make(const std::string& Path, uint64_t Rows) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    std::string Text = CsvHeader('.');
    for (uint64_t K = 0; K < Rows; ++K) {
        AppendScan(Text, K);
        if (Text.size() > (1 << 20)) {
            Out << Text;
            Text.clear();
        }
    }
    Out << Text;
    Out.close();
    if (!Out) {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        return 1;
    }
    std::printf("%s: %llu rows, %llu bytes\n", Path.c_str(), static_cast<unsigned long long>(Rows),
                static_cast<unsigned long long>(std::filesystem::file_size(Path)));
    return 0;
}

TLoadOptions Options(int Argc, char** Argv) {
    TLoadOptions Options;
    if (Argc > 3)
        Options.PyramidFactorBits = static_cast<unsigned>(std::atoi(Argv[3]));
    if (Argc > 4)
        Options.ChunkBytes = static_cast<size_t>(std::atoi(Argv[4])) << 10;
    return Options;
}

int Load(const std::string& Path, const TLoadOptions& Options) {
    const auto Start = TClock::now();
    TLogFile File(Path, Options);
    File.Load();
    const double Seconds = Since(Start);
    const TLogSummary Summary = File.Summary();
    std::printf("load: %.3f s, %llu rows, %zu gaps, engine %.1f MiB, floats %s/%s\n", Seconds,
                static_cast<unsigned long long>(Summary.Rows), File.Breaks().size(),
                File.MemoryBytes() / 1048576.0, Summary.StoresDouble[0] ? "no" : "yes",
                Summary.StoresDouble[1] ? "no" : "yes");
    return 0;
}

int Queries(const std::string& Path, const TLoadOptions& Options) {
    const uint64_t OriginalSize = std::filesystem::file_size(Path);
    TLogFile File(Path, Options);
    File.Load();
    const uint64_t Rows = File.Rows();
    const TLogSummary Summary = File.Summary();
    std::mt19937_64 Random(1);

    // Statistics of random spans: through the pyramid, and by a pass over the same rows.
    std::vector<double> Pyramid;
    std::vector<double> Brute;
    double WorstDifference = 0;
    bool Agree = true;
    for (int Trial = 0; Trial < 41; ++Trial) {
        uint64_t First = Random() % Rows;
        uint64_t Last = Random() % Rows;
        if (First > Last)
            std::swap(First, Last);
        auto Start = TClock::now();
        const TSpanStats Stats = File.Stats({First, Last + 1});
        Pyramid.push_back(Since(Start) * 1e3);
        Start = TClock::now();
        const std::vector<TPoint> Points = File.Points({First, Last + 1});
        for (int C = 0; C < 2; ++C) {
            double Min = INFINITY;
            double Max = -INFINITY;
            long double Sum = 0;
            for (const TPoint& P : Points) {
                Min = std::min(Min, P.Volts[C]);
                Max = std::max(Max, P.Volts[C]);
                Sum += P.Volts[C];
            }
            const double Mean = static_cast<double>(Sum / Points.size());
            long double Deviations = 0;
            for (const TPoint& P : Points)
                Deviations += (P.Volts[C] - Mean) * (P.Volts[C] - Mean);
            const double Std = static_cast<double>(std::sqrt(Deviations / Points.size()));
            const TChannelStats& S = Stats.Channels[C];
            const double Difference =
                std::max(std::fabs(S.Mean - Mean), std::fabs(S.Std - Std)) / 10.0; // of 10 V
            WorstDifference = std::max(WorstDifference, Difference);
            Agree = Agree && S.Count == Points.size() && S.Min == Min && S.Max == Max &&
                    Difference < 1e-12;
        }
        Brute.push_back(Since(Start) * 1e3);
    }
    std::printf("stats of a random span: pyramid median %.4f ms, pass over the rows median "
                "%.2f ms, equal: %s (largest difference %.1e of the range)\n",
                Median(Pyramid), Median(Brute), Agree ? "yes" : "NO", WorstDifference);

    std::vector<double> Envelope;
    for (int Trial = 0; Trial < 21; ++Trial) {
        const auto Start = TClock::now();
        File.Envelope(0, Summary.FirstTime, Summary.LastTime + 1, 1000);
        Envelope.push_back(Since(Start) * 1e3);
    }
    std::printf("envelope of the whole log in 1000 columns: median %.3f ms\n", Median(Envelope));

    // Refresh after 1,000 more rows, appended as a writer appends them.
    std::vector<double> Refresh;
    bool AllRows = true;
    uint64_t Next = Rows;
    for (int Trial = 0; Trial < 21; ++Trial) {
        std::string Text;
        for (int I = 0; I < 1000; ++I)
            AppendScan(Text, Next++);
        std::ofstream(Path, std::ios::binary | std::ios::app) << Text;
        const auto Start = TClock::now();
        const TReadOutcome Outcome = File.Refresh();
        Refresh.push_back(Since(Start) * 1e3);
        AllRows = AllRows && Outcome.NewRows == 1000;
    }
    std::filesystem::resize_file(Path, OriginalSize);
    std::printf("refresh after 1000 appended rows: median %.4f ms, all rows: %s\n", Median(Refresh),
                AllRows ? "yes" : "NO");
    return Agree && AllRows ? 0 : 1;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(
            stderr,
            "usage: %s make FILE ROWS | load FILE [BITS [KIB]] | queries FILE [BITS [KIB]]\n",
            Argv[0]);
        return 2;
    }
    const std::string Command = Argv[1];
    try {
        if (Command == "make" && Argc > 3)
            return Make(Argv[2], std::strtoull(Argv[3], nullptr, 10));
        if (Command == "load")
            return Load(Argv[2], Options(Argc, Argv));
        if (Command == "queries")
            return Queries(Argv[2], Options(Argc, Argv));
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
    std::fprintf(stderr, "unknown command %s\n", Command.c_str());
    return 2;
}
