/*
 * Builds progress text: fields joined and thinned by rank until they fit, elapsed time as h:mm:ss,
 * and a ten-cell bar with its percentage.
 */
#include "cli/ProgressFields.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BarWidth = 10;

// Characters on the screen, each UTF-8 sequence one.
size_t ScreenWidth(const std::string& Text) {
    return size_t(std::count_if(Text.begin(), Text.end(), [](char C) {
        return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string JoinProgressFields(const std::vector<TProgressField>& Fields, size_t Columns) {
    const auto Join = [&](int Dropped) {
        std::string Text;
        for (const TProgressField& Field : Fields) {
            // Dropped 2 leaves out ranks 1 and 2, while rank 0 always stays; a Before is added
            // only once some text precedes it.
            if (Field.Rank != 0 && Field.Rank <= Dropped)
                continue;
            if (!Text.empty())
                Text += Field.Before;
            Text += Field.Text;
        }
        return Text;
    };
    int Highest = 0;
    for (const TProgressField& Field : Fields)
        Highest = std::max(Highest, Field.Rank);
    std::string Text = Join(0);
    // Each pass joins all fields afresh; once the highest rank is gone, the text is returned even
    // if still too wide.
    for (int Dropped = 1; Columns > 0 && ScreenWidth(Text) > Columns && Dropped <= Highest;
         ++Dropped)
        Text = Join(Dropped);
    return Text;
}

std::string ElapsedText(std::chrono::nanoseconds Elapsed) {
    const long long Seconds = std::chrono::duration_cast<std::chrono::seconds>(Elapsed).count();
    char Text[32];
    // Hours do not wrap: 90061 seconds give "25:01:01".
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld", Seconds / 3600, Seconds / 60 % 60,
                  Seconds % 60);
    return Text;
}

std::string ProgressBar(double Fraction) {
    // Both cells and percentage are truncated: 0.25 gives 2 cells, "[##........]  25%".
    const int Filled = static_cast<int>(Fraction * BarWidth);
    char Percent[8];
    std::snprintf(Percent, sizeof Percent, "%3d%%", static_cast<int>(Fraction * 100));
    return "[" + std::string(Filled, '#') + std::string(BarWidth - Filled, '.') + "] " + Percent;
}
