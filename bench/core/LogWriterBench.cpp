// The log writer's costs as the window's thread sees them: how long Add takes while the worker is
// stuck on a destination that does not drain, how fast texts reach a file compared with plain
// write() calls, and how much memory a backlog of queued texts takes and gives back.

#include "core/LogThread.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// One timer tick's text: 42 CSV rows, about 1.6 KB.
std::string TickText(int Tick) {
    std::string Text;
    for (int Row = 0; Row < 42; ++Row)
        Text +=
            std::to_string(1000000 + Tick * 42 + Row) + ";1.23456789012345;-0.987654321098765\r\n";
    return Text;
}

// One CSV row, the smallest text the program queues.
std::string RowText(int Row) {
    return std::to_string(1000000 + Row) + ";1.23456789012345;-0.5\r\n";
}

class TScratch {
  public:
    TScratch() {
        std::string Template = (std::filesystem::temp_directory_path() / "qbench-XXXXXX").string();
        if (!mkdtemp(Template.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = Template;
    }
    ~TScratch() { std::filesystem::remove_all(FPath); }
    std::string File(const char* Name) const { return (FPath / Name).string(); }

  private:
    std::filesystem::path FPath;
};

// A writer whose destination is a FIFO that nobody reads: after a few texts the worker blocks in
// write() and every later text stays queued until Drain reads the FIFO to its end.
class TStalledWriter {
  public:
    TStalledWriter() {
        const std::string Name = FDir.File("stalled.fifo");
        if (mkfifo(Name.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        FWriter.emplace(Name);
        FReader = open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (FReader < 0)
            throw std::runtime_error("cannot open the FIFO for reading");
        fcntl(FReader, F_SETPIPE_SZ, 4096);
        for (int Tick = 0; Tick < 4; ++Tick)
            FWriter->Add(TickText(Tick));
        // Wait until the pipe holds what the worker could write: it is blocked from then on.
        for (int Tries = 0; Tries < 1000 && Buffered() < 3000; ++Tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Buffered() < 3000)
            throw std::runtime_error("the worker did not fill the FIFO");
    }
    ~TStalledWriter() {
        if (FWriter)
            Drain();
        close(FReader);
    }
    TLogThread& Writer() { return *FWriter; }
    // Reads the FIFO until the writer has written everything and closed it.
    void Drain() {
        fcntl(FReader, F_SETFL, 0);
        std::thread Reader([this] {
            std::vector<char> Buffer(1 << 16);
            while (read(FReader, Buffer.data(), Buffer.size()) > 0) {
            }
        });
        FWriter.reset();
        Reader.join();
    }

  private:
    int Buffered() const {
        int Bytes = 0;
        ioctl(FReader, FIONREAD, &Bytes);
        return Bytes;
    }
    TScratch FDir;
    std::optional<TLogThread> FWriter;
    int FReader = -1;
};

double Percentile(std::vector<double>& Samples, double Fraction) {
    const size_t Index = std::min(Samples.size() - 1, size_t(Fraction * double(Samples.size())));
    std::nth_element(Samples.begin(), Samples.begin() + std::ptrdiff_t(Index), Samples.end());
    return Samples[Index];
}

// Times one Add of a copy of Text; the caller builds its text, so only Add is timed.
void TimedAdd(benchmark::State& State, TLogThread& Writer, const std::string& Text,
              std::vector<double>& Samples) {
    std::string Copy = Text;
    const auto Start = TClock::now();
    Writer.Add(std::move(Copy));
    const auto Stop = TClock::now();
    const double Seconds = std::chrono::duration<double>(Stop - Start).count();
    Samples.push_back(Seconds * 1e9);
    State.SetIterationTime(Seconds);
}

void ReportPercentiles(benchmark::State& State, std::vector<double>& Samples) {
    State.counters["p50_ns"] = Percentile(Samples, 0.50);
    State.counters["p99_ns"] = Percentile(Samples, 0.99);
    State.counters["p999_ns"] = Percentile(Samples, 0.999);
}

// Add of one tick's text with the worker stuck and Arg(0) texts already queued in front of it.
void BM_AddWhileWorkerStalled(benchmark::State& State) {
    TStalledWriter Stalled;
    for (int Row = 0; Row < State.range(0); ++Row)
        Stalled.Writer().Add(RowText(Row));
    const std::string Tick = TickText(7);
    std::vector<double> Samples;
    Samples.reserve(size_t(State.max_iterations));
    for (auto _ : State) {
        TimedAdd(State, Stalled.Writer(), Tick, Samples);
    }
    ReportPercentiles(State, Samples);
    Stalled.Drain();
}
BENCHMARK(BM_AddWhileWorkerStalled)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(100000)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly(true);

// Add of one tick's text in the everyday situation: the worker has written everything before and
// sleeps on the semaphore, so Add has to wake it. The pause between texts stands for the 15 ms
// between timer ticks (shortened) and is not timed.
void BM_AddWithIdleWorker(benchmark::State& State) {
    TScratch Dir;
    TLogThread Writer(Dir.File("idle.csv"));
    const std::string Tick = TickText(7);
    std::vector<double> Samples;
    Samples.reserve(size_t(State.max_iterations));
    for (auto _ : State) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        TimedAdd(State, Writer, Tick, Samples);
    }
    ReportPercentiles(State, Samples);
}
BENCHMARK(BM_AddWithIdleWorker)
    ->Iterations(5000)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true);

// The same texts into a file under the temp directory, once by plain write() calls and once
// through the writer (from its creation until its destructor has closed the file), side by side
// in every iteration, in alternating order.
void BM_WriterThroughputVsPlainWrite(benchmark::State& State) {
    TScratch Dir;
    const std::string PlainName = Dir.File("plain.csv");
    const std::string WriterName = Dir.File("writer.csv");
    std::vector<std::string> Texts;
    for (int Tick = 0; Tick < 10000; ++Tick)
        Texts.push_back(TickText(Tick));
    size_t Bytes = 0;
    for (const std::string& Text : Texts)
        Bytes += Text.size();

    // Both sides write fresh copies, so neither finds its texts warmer in the caches, and both
    // release each text once it is written, as the writer's worker does.
    const auto Plain = [&] {
        std::vector<std::string> Copies = Texts;
        const auto Start = TClock::now();
        const int Fd = open(PlainName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (std::string& Text : Copies) {
            if (write(Fd, Text.data(), Text.size()) != ssize_t(Text.size()))
                throw std::runtime_error("plain write failed");
            std::string().swap(Text);
        }
        close(Fd);
        return std::chrono::duration<double>(TClock::now() - Start).count();
    };
    const auto ThroughWriter = [&] {
        std::vector<std::string> Copies =
            Texts; // Add takes its texts, as a tick hands over its own
        const auto Start = TClock::now();
        {
            TLogThread Writer(WriterName);
            for (std::string& Text : Copies)
                Writer.Add(std::move(Text));
        }
        return std::chrono::duration<double>(TClock::now() - Start).count();
    };

    double PlainTotal = 0, WriterTotal = 0;
    bool WriterFirst = false;
    for (auto _ : State) {
        double PlainTime, WriterTime;
        if (WriterFirst) {
            WriterTime = ThroughWriter();
            PlainTime = Plain();
        } else {
            PlainTime = Plain();
            WriterTime = ThroughWriter();
        }
        WriterFirst = !WriterFirst;
        PlainTotal += PlainTime;
        WriterTotal += WriterTime;
        State.SetIterationTime(WriterTime);
    }
    if (std::filesystem::file_size(WriterName) != Bytes)
        State.SkipWithError("the writer's file is incomplete");
    const double Iterations = double(State.iterations());
    State.counters["plain_MBps"] = double(Bytes) * Iterations / PlainTotal / 1e6;
    State.counters["writer_MBps"] = double(Bytes) * Iterations / WriterTotal / 1e6;
    State.counters["ratio"] = PlainTotal / WriterTotal;
}
BENCHMARK(BM_WriterThroughputVsPlainWrite)
    ->Iterations(20)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

size_t HeapInUse() {
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
}

size_t ResidentBytes() {
    std::ifstream Statm("/proc/self/statm");
    size_t Pages = 0, Resident = 0;
    Statm >> Pages >> Resident;
    return Resident * size_t(sysconf(_SC_PAGESIZE));
}

// One million texts of Arg(0) bytes queued on a stalled worker: heap and resident bytes per
// queued text byte at the peak, what is left once the queue has drained, and what is left after
// the next tick's text has come and gone (allocator housekeeping runs on such an allocation).
// Resident figures are relative to the start of the run: run one size per process for them.
void BM_QueueMemory(benchmark::State& State) {
    const size_t Length = size_t(State.range(0));
    constexpr int Count = 1000000;
    for (auto _ : State) {
        TStalledWriter Stalled;
        const size_t HeapBefore = HeapInUse();
        const size_t ResidentBefore = ResidentBytes();
        for (int I = 0; I < Count; ++I) {
            std::string Text = RowText(I);
            Text.resize(Length, ' ');
            Stalled.Writer().Add(std::move(Text));
        }
        const double Queued = double(Length) * Count;
        const size_t HeapPeak = HeapInUse();
        const size_t ResidentPeak = ResidentBytes();
        Stalled.Drain();
        const size_t HeapAfter = HeapInUse();
        const size_t ResidentAfter = ResidentBytes();
        benchmark::DoNotOptimize(TickText(0));
        const size_t ResidentAfterTick = ResidentBytes();
        malloc_trim(0);
        const size_t ResidentAfterTrim = ResidentBytes();
        const auto MB = [](size_t To, size_t From) { return (double(To) - double(From)) / 1e6; };
        State.counters["heap_per_queued_byte"] = double(HeapPeak - HeapBefore) / Queued;
        State.counters["rss_per_queued_byte"] = double(ResidentPeak - ResidentBefore) / Queued;
        State.counters["heap_left_after_drain_bytes"] = double(HeapAfter) - double(HeapBefore);
        State.counters["rss_peak_MB"] = MB(ResidentPeak, ResidentBefore);
        State.counters["rss_left_after_drain_MB"] = MB(ResidentAfter, ResidentBefore);
        State.counters["rss_left_after_next_tick_MB"] = MB(ResidentAfterTick, ResidentBefore);
        State.counters["rss_left_after_malloc_trim_MB"] = MB(ResidentAfterTrim, ResidentBefore);
    }
}
BENCHMARK(BM_QueueMemory)->Arg(45)->Arg(1680)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
