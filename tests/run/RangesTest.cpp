// The range names a user may type.

#include "run/Ranges.h"

#include <gtest/gtest.h>

// Names, their other spellings ("+-", a lower-case v, or ± in UTF-8 or as the lone byte B1) and
// the digit codes 0 to 7 are all taken; any extra space, sign, letter or leading zero is refused.
TEST(ParseRange, TakesTheNamesTheirSpellingsAndTheCodes) {
    const struct {
        const char* Text;
        std::optional<int> Code;
    } Cases[] = {
        {"0-10V", 0},
        {"\u00B110V", 1},
        {"+-10V", 1},
        {"\xB1"
         "10V",
         1},
        {"0-5V", 2},
        {"+-5v", 3},
        {"0-2V", 4},
        {"\u00B12V", 5},
        {"0-1v", 6},
        {"+-1V", 7},
        {"0", 0},
        {"7", 7},
        {"8", {}},
        {"-1", {}},
        {"07", {}},
        {"", {}},
        {"10V", {}},
        {"-10V", {}},
        {"+10V", {}},
        {"\u00B110", {}},
        {"0-10V ", {}},
        {" 0-10V", {}},
        {"\u00B111V", {}},
        {"+-+-10V", {}},
        {"0-10VV", {}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseRange(Case.Text), Case.Code) << Case.Text;
    // RangeNames must be in code order, because each name has to parse back to its own index.
    for (size_t Code = 0; Code < RangeNames.size(); ++Code)
        EXPECT_EQ(ParseRange(RangeNames[Code]), static_cast<int>(Code)) << RangeNames[Code];
}
