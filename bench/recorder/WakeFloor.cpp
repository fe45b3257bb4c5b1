// What the recorder's design costs before it reads or formats anything: a thread woken every
// 15 ms by ppoll(), and then the same with one text of 90 rows (six ticks' worth at 1,000 scans
// per second, as the recorder batches them) handed to the log writer at every sixth wake-up,
// which wakes its thread and writes it. The
// recorder's own CPU minus these figures is the reading, the formatting and the bookkeeping.
//
//   wake_floor SECONDS DIR     prints both figures as a share of one core (user + system)

#include "core/LogThread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/resource.h>

namespace {

using TClock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    const auto Seconds = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// Wakes every 15 ms for Seconds, handing Text to Writer every sixth time when there is one;
// returns the share of one core used meanwhile, in percent.
double Run(double Seconds, TLogThread* Writer, const std::string& Text) {
    const double CpuBefore = CpuSeconds();
    const TClock::time_point Start = TClock::now();
    const TClock::time_point End = Start + std::chrono::duration_cast<TClock::duration>(
                                               std::chrono::duration<double>(Seconds));
    int Wakes = 0;
    for (TClock::time_point Next = Start + std::chrono::milliseconds(15); Next < End;
         Next += std::chrono::milliseconds(15)) {
        const auto Left = std::max(Next - TClock::now(), TClock::duration::zero());
        const timespec Timeout{
            0,
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(Left).count())};
        ppoll(nullptr, 0, &Timeout, nullptr);
        if (Writer && ++Wakes % 6 == 0)
            Writer->Add(Text);
    }
    const double Wall = std::chrono::duration<double>(TClock::now() - Start).count();
    return 100 * (CpuSeconds() - CpuBefore) / Wall;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wake_floor SECONDS DIR\n");
        return 2;
    }
    const double Seconds = std::atof(argv[1]);
    const std::string Path = std::string(argv[2]) + "/wake_floor.csv";
    // 90 rows of the length the simulator's rows have.
    const std::string Text(90 * 37, 'x');
    std::printf("ppoll() every 15 ms: %.3f %% of one core\n", Run(Seconds, nullptr, Text));
    double WithWriter;
    {
        TLogThread Writer(Path);
        WithWriter = Run(Seconds, &Writer, Text);
    }
    std::remove(Path.c_str());
    std::printf("the same, and a text of 90 rows to the log writer every sixth time: %.3f %% "
                "of one core\n",
                WithWriter);
    return 0;
}
