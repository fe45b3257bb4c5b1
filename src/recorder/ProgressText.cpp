#include "recorder/ProgressText.h"

#include "run/RunMessages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int BarWidth = 10;

// Characters on the screen, each UTF-8 sequence one.
size_t ScreenWidth(const std::string& Text) {
    return size_t(std::count_if(Text.begin(), Text.end(), [](char C) {
        return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    }));
}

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

std::string ProgressText(const TProgressState& State, size_t Columns) {
    // The fields in the line's order, each with the rank at which it goes when the line is too
    // wide (0: never).
    struct TField {
        std::string Text;
        int Rank;
        const char* Before = "  ";
    };
    std::vector<TField> Fields;
    Fields.push_back({Clock(State.Elapsed), 0});
    if (const std::optional<double> Fraction = Done(State)) {
        const int Filled = static_cast<int>(*Fraction * BarWidth);
        char Percent[8];
        std::snprintf(Percent, sizeof Percent, "%3d%%", static_cast<int>(*Fraction * 100));
        Fields.push_back(
            {"[" + std::string(Filled, '#') + std::string(BarWidth - Filled, '.') + "] " + Percent,
             7, " "});
    }
    Fields.push_back({std::to_string(State.Scans) + " scans", 0});
    Fields.push_back({std::to_string(static_cast<uint64_t>(State.ScansPerSecond + 0.5)) + "/s", 5});
    if (State.BytesWritten)
        Fields.push_back({SizeText(*State.BytesWritten, State.DecimalSeparator), 4});
    if (State.Part > 0) {
        Fields.push_back({"part " + std::to_string(State.Part), 6});
        Fields.push_back({State.PartName, 2, ": "});
    }
    Fields.push_back(
        {std::to_string(State.FailedReads) + " failed reads", State.FailedReads == 0 ? 3 : 0});
    if (State.Latest) {
        Fields.push_back({TimestampText(State.Latest->Timestamp), 1});
        Fields.push_back({VoltsText(0, State.Latest->Volts0, State.DecimalSeparator), 0});
        Fields.push_back({VoltsText(1, State.Latest->Volts1, State.DecimalSeparator), 0});
    }
    const auto Join = [&](int Dropped) {
        std::string Text;
        for (const TField& Field : Fields) {
            if (Field.Rank != 0 && Field.Rank <= Dropped)
                continue;
            if (!Text.empty())
                Text += Field.Before;
            Text += Field.Text;
        }
        return Text;
    };
    std::string Text = Join(0);
    for (int Dropped = 1; Columns > 0 && ScreenWidth(Text) > Columns && Dropped <= 7; ++Dropped)
        Text = Join(Dropped);
    return Text;
}
