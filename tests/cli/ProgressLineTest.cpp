// The line redrawn in place: what a longer line left is wiped with spaces, counted as the
// characters on the screen or, for questrovia-log's reading line, as bytes; the last text drawn
// is what the final wipe clears.

#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, PadsOverWhatWasThereAndWipesItAtTheEnd) {
    for (const auto Width : {TProgressLine::TWidth::Characters, TProgressLine::TWidth::Bytes}) {
        std::string Written;
        TProgressLine Line([&](std::string_view Text) { Written += Text; }, Width);
        // "±" is two bytes and one character.
        Line.Draw("\u00B110 V");
        Line.Draw("ab");
        Line.Wipe();
        Line.Wipe(); // nothing more: the line is gone
        if (Width == TProgressLine::TWidth::Characters)
            EXPECT_EQ(Written, "\r\u00B110 V\rab   \r  \r");
        else
            EXPECT_EQ(Written, "\r\u00B110 V\rab    \r  \r");
    }
}

TEST(ProgressLine, IsCutToTheColumnsAndLeftOnALineOfItsOwn) {
    std::string Written;
    TProgressLine Line([&](std::string_view Text) { Written += Text; });
    Line.Draw("\u00B11234", 3); // never inside the two bytes of "±"
    EXPECT_TRUE(Line.Drawn());
    Line.Leave();
    EXPECT_FALSE(Line.Drawn());
    Line.Leave();
    EXPECT_EQ(Written, "\r\u00B112\n");
}

} // namespace
