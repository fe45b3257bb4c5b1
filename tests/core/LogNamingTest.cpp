/*
 * Checks ChooseLogFileName and TimestampOfLogName against a fake directory. A time-stamped name is
 * "Log ", the date and time as digits, and ".csv", with "_2", "_3" and so on added until the
 * existence callback reports a free name. A given name comes back as typed without the callback
 * being asked, and None naming gives an empty name. TimestampOfLogName must read the stamp back
 * from any such name and reject near misses.
 */
#include "core/LogNaming.h"

#include "core/Exceptions.h"
#include "support/FixedTime.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// A directory listing that remembers which names were asked for.
struct TFakeDirectory {
    // Names stands for the files present. Asked records every query in order, so tests can see
    // which names were tried, or that none were.
    std::set<std::string> Names;
    std::vector<std::string> Asked;
    std::function<bool(const std::string&)> Exists() {
        return [this](const std::string& Name) {
            Asked.push_back(Name);
            return Names.count(Name) != 0;
        };
    }
};

// In the last case the plain name, _2 and _3 are taken, so the search stops at _4, the first gap,
// even though _5 is taken too. In the second case the plain name is free, so other seconds and a
// taken _2 do not matter.
TEST(ChooseLogFileName, TimestampedNameTakesTheFirstFreeSuffix) {
    const struct {
        std::set<std::string> Taken;
        const char* Expected;
    } Cases[] = {
        {{}, "Log 20240501_090503.csv"},
        {{"Log 20240501_090504.csv", "Log 20240501_090503_2.csv"}, "Log 20240501_090503.csv"},
        {{"Log 20240501_090503.csv"}, "Log 20240501_090503_2.csv"},
        {{"Log 20240501_090503.csv", "Log 20240501_090503_2.csv", "Log 20240501_090503_3.csv",
          "Log 20240501_090503_5.csv"},
         "Log 20240501_090503_4.csv"},
    };
    for (const auto& C : Cases) {
        TFakeDirectory Directory{C.Taken, {}};
        EXPECT_EQ(
            ChooseLogFileName(TLogNaming::Timestamped, "ignored", FixedTime(), Directory.Exists()),
            C.Expected);
        // The last name asked is the one returned, so the search asks nothing further once it
        // finds a free name.
        EXPECT_EQ(Directory.Asked.back(), C.Expected);
    }
}

// Year 987 is padded to "0987", year 12345 keeps all five digits, and tm_sec 60 is written as 60.
// A null callback is passed, and the plain name comes back.
TEST(ChooseLogFileName, TimestampFillsEveryFieldWithZeros) {
    std::tm Time{};
    Time.tm_year = 987 - 1900;
    Time.tm_mon = 0;
    Time.tm_mday = 2;
    EXPECT_EQ(ChooseLogFileName(TLogNaming::Timestamped, "", Time, nullptr),
              "Log 09870102_000000.csv");
    Time.tm_year = 12345 - 1900;
    Time.tm_mon = 11;
    Time.tm_mday = 31;
    Time.tm_hour = 23;
    Time.tm_min = 59;
    Time.tm_sec = 60;
    EXPECT_EQ(ChooseLogFileName(TLogNaming::Timestamped, "", Time, nullptr),
              "Log 123451231_235960.csv");
}

TEST(ChooseLogFileName, GivenNameIsUsedAsTypedAndEmptyMeansNoLog) {
    // Directory holds the first given name, yet the check at the end shows the callback was never
    // called, neither for given names nor for None.
    TFakeDirectory Directory{{" my run .txt"}, {}};
    const struct {
        TLogNaming Naming;
        std::string Given;
        std::string Expected;
    } Cases[] = {
        {TLogNaming::GivenName, " my run .txt", " my run .txt"}, // replaced: the user chose it
        {TLogNaming::GivenName, "Messung \xC2\xB5V", "Messung \xC2\xB5V"},
        {TLogNaming::GivenName, "data/run", "data/run"},
        {TLogNaming::GivenName, "", ""},
        {TLogNaming::None, "run.csv", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ChooseLogFileName(C.Naming, C.Given, FixedTime(), Directory.Exists()),
                  C.Expected);
    EXPECT_TRUE(Directory.Asked.empty());
}

TEST(TimestampOfLogName, ReadsBackTheNamesChooseLogFileNameMakes) {
    // Every name the first Start of a second and the later ones get.
    int Taken = 0;
    // ThreeTaken reports the first three names asked as taken: the plain name, _2 and _3. So the
    // second call yields the _4 name, while the first call, with an empty callback, yields the
    // plain name.
    const auto ThreeTaken = [&](const std::string&) { return Taken++ < 3; };
    for (const std::string& Name :
         {ChooseLogFileName(TLogNaming::Timestamped, {}, FixedTime(), {}),
          ChooseLogFileName(TLogNaming::Timestamped, {}, FixedTime(), ThreeTaken)}) {
        SCOPED_TRACE(Name);
        const std::optional<std::tm> Stamp = TimestampOfLogName(Name);
        ASSERT_TRUE(Stamp);
        const std::tm Want = FixedTime();
        EXPECT_EQ(Stamp->tm_year, Want.tm_year);
        EXPECT_EQ(Stamp->tm_mon, Want.tm_mon);
        EXPECT_EQ(Stamp->tm_mday, Want.tm_mday);
        EXPECT_EQ(Stamp->tm_hour, Want.tm_hour);
        EXPECT_EQ(Stamp->tm_min, Want.tm_min);
        EXPECT_EQ(Stamp->tm_sec, Want.tm_sec);
    }
    EXPECT_EQ(TimestampOfLogName("Log 20240501_090503_4.csv").value().tm_sec, 3);
    // Each rejected name differs from a made name in one detail. The details are the extension's
    // case, an empty or non-numeric suffix, the separator, a missing digit, month 13, day 0, hour
    // 24, minute 60, a trailing extension, a lowercase prefix, and an empty name.
    for (const char* Other :
         {"run.csv", "Log 20240501_090503.CSV", "Log 20240501_090503_.csv",
          "Log 20240501-090503.csv", "Log 2024050_090503.csv", "Log 20241301_090503.csv",
          "Log 20240500_090503.csv", "Log 20240501_240503.csv", "Log 20240501_096003.csv",
          "Log 20240501_090503.csv.bak", "Log 20240501_090503_2x.csv", "log 20240501_090503.csv",
          ""})
        EXPECT_FALSE(TimestampOfLogName(Other)) << Other;
}
} // namespace
