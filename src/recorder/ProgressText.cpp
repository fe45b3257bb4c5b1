#include "ProgressText.h"

#include "RunMessages.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BarWidth = 10;

std::string Clock(std::chrono::nanoseconds Elapsed) {
    const long long Seconds = std::chrono::duration_cast<std::chrono::seconds>(Elapsed).count();
    char Text[32];
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", Seconds / 3600, Seconds / 60 % 60,
                  Seconds % 60);
    return Text;
}

// How far the run is towards the nearer of its limits, 0 to 1; nothing without a limit.
std::optional<double> Done(const TProgressState& State) {
    std::optional<double> Fraction;
    if (State.Duration && State.Duration->count() > 0)
        Fraction = double(State.Elapsed.count()) / double(State.Duration->count());
    if (State.ScanLimit > 0)
        Fraction = std::max(Fraction.value_or(0), double(State.Scans) / double(State.ScanLimit));
    if (Fraction)
        Fraction = std::clamp(*Fraction, 0.0, 1.0);
    return Fraction;
}

} // namespace

std::string SizeText(uint64_t Bytes, char DecimalSeparator) {
    if (Bytes < 1024)
        return std::to_string(Bytes) + " B";
    const char* Units[] = {"KiB", "MiB", "GiB", "TiB"};
    double Value = double(Bytes) / 1024;
    size_t Unit = 0;
    while (Value >= 1024 && Unit + 1 < std::size(Units)) {
        Value /= 1024;
        ++Unit;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f %s", Value, Units[Unit]);
    std::string Result = Text;
    std::replace(Result.begin(), Result.end(), '.', DecimalSeparator);
    return Result;
}

std::string ProgressText(const TProgressState& State) {
    std::string Text = Clock(State.Elapsed);
    if (const std::optional<double> Fraction = Done(State)) {
        const int Filled = static_cast<int>(*Fraction * BarWidth);
        char Percent[8];
        std::snprintf(Percent, sizeof Percent, "%3d%%", static_cast<int>(*Fraction * 100));
        Text +=
            " [" + std::string(Filled, '#') + std::string(BarWidth - Filled, '.') + "] " + Percent;
    }
    Text += "  " + std::to_string(State.Scans) + " scans  " +
            std::to_string(static_cast<uint64_t>(State.ScansPerSecond + 0.5)) + "/s";
    if (State.BytesWritten)
        Text += "  " + SizeText(*State.BytesWritten, State.DecimalSeparator);
    if (State.Part > 0)
        Text += "  part " + std::to_string(State.Part) + ": " + State.PartName;
    Text += "  " + std::to_string(State.FailedReads) + " failed reads";
    if (State.Latest)
        Text += "  " + TimestampText(State.Latest->Timestamp) + "  " +
                VoltsText(0, State.Latest->Volts0, State.DecimalSeparator) + "  " +
                VoltsText(1, State.Latest->Volts1, State.DecimalSeparator);
    return Text;
}
