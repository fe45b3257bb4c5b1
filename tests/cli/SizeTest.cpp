/*
 * Checks that ParseSize reads plain byte counts and K, M or G binary multiples, fractions included
 * (1.5G is 3 << 29), and gives nullopt for each listed malformed or too-large input.
 */
#include "cli/Size.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSize, ReadsBytesAndBinaryUnits) {
    EXPECT_EQ(ParseSize("4096"), 4096u);
    EXPECT_EQ(ParseSize("512K"), 512u * 1024);
    EXPECT_EQ(ParseSize("100M"), 100u << 20);
    EXPECT_EQ(ParseSize("1.5G"), 3u << 29);
    EXPECT_EQ(ParseSize("1.25K"), 1280u);
    EXPECT_EQ(ParseSize("4096P"), std::nullopt);
    for (const char* Bad : {"", "K", "1.K", ".5M", "1.5", "-1", "1X", "99999999999T"})
        EXPECT_EQ(ParseSize(Bad), std::nullopt) << Bad;
}

} // namespace
