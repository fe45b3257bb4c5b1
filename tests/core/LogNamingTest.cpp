#include "LogNaming.h"

#include "Exceptions.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// 1 May 2024, 09:05:03.
std::tm FixedTime() {
    std::tm Time{};
    Time.tm_year = 124;
    Time.tm_mon = 4;
    Time.tm_mday = 1;
    Time.tm_hour = 9;
    Time.tm_min = 5;
    Time.tm_sec = 3;
    return Time;
}

// A directory listing that remembers which names were asked for.
struct TFakeDirectory {
    std::set<std::string> Names;
    std::vector<std::string> Asked;
    std::function<bool(const std::string&)> Exists() {
        return [this](const std::string& Name) {
            Asked.push_back(Name);
            return Names.count(Name) != 0;
        };
    }
};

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
        EXPECT_EQ(Directory.Asked.back(), C.Expected);
    }
}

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

} // namespace
