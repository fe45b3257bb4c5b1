// --config: a service's options from a file, one a line, with the command line over them; and the
// refusals of the options of a long recording, each naming what is wrong.

#include "recorder/RecorderFixture.h"
#include "recorder/RecorderOptions.h"

namespace {

using namespace std::chrono_literals;

// One row of the Config table, filled by position: Name, File, Extra, Error, Output, Keep, Split,
// ConfigLast, SplitSize, Force, NoLog. The trailing fields have defaults, so a short case stops
// early. For example, "CommandLineBefore" needs ConfigLast as its eighth value, after Split.
struct TConfigCase {
    const char* Name;
    std::string File;               // the configuration's text
    std::vector<std::string> Extra; // command-line arguments besides --config
    // The first "CONF" is replaced by the written file's path before comparing. An empty Error
    // means the parse must succeed, and only then are the option fields checked.
    std::string Error;              // with "CONF" for the file's path; empty when none
    // What the options come to, when there is no error.
    std::optional<std::string> Output = std::nullopt;
    // Zero is the value expected when neither the file nor the command line sets keep, as in
    // "CommentAfterAValue".
    uint32_t Keep = 0;
    std::optional<std::chrono::nanoseconds> Split = std::nullopt;
    // False puts --config and its path before Extra; true puts them after, which shows the order
    // of the two makes no difference to which wins.
    bool ConfigLast = false; // --config after the other arguments
    // The byte count a size split comes to, such as 64 * 1024 for "64K". Zero when no size split
    // is given.
    uint64_t SplitSize = 0;
    bool Force = false, NoLog = false;
};

// RecorderTest supplies FDir, the folder the configuration file is written into.
class Config : public RecorderTest, public ::testing::WithParamInterface<TConfigCase> {};

// Writes the case's text to rig1.conf, adds --config with that path to the case's arguments,
// parses them, and compares first the error, then the resulting options.
TEST_P(Config, TheCommandLineOverridesTheFile) {
    const TConfigCase& Case = GetParam();
    const std::string Path = (FDir / "rig1.conf").string();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // whole before ParseRecorderArguments reads it.
    std::ofstream(Path) << Case.File;
    std::vector<std::string> Arguments = Case.Extra;
    // In "Missing", Extra already has its own --config, so the arguments carry --config twice: the
    // written empty file first, then /nonexistent/x.conf, and the expected error names the second.
    Arguments.insert(Case.ConfigLast ? Arguments.end() : Arguments.begin(), {"--config", Path});
    const TParsedArguments Parsed = ParseRecorderArguments(Arguments);
    std::string Error = Case.Error;
    // Four is the length of "CONF". For example, "CONF:2: --list is for the command line only"
    // becomes "<FDir>/rig1.conf:2: ...", with the line number kept.
    if (const size_t At = Error.find("CONF"); At != std::string::npos)
        Error.replace(At, 4, Path);
    EXPECT_EQ(Parsed.Error, Error);
    // When the parse is refused, whatever Options holds is not compared.
    if (Error.empty()) {
        EXPECT_EQ(Parsed.Options.Output, Case.Output);
        EXPECT_EQ(Parsed.Options.Keep, Case.Keep);
        EXPECT_EQ(Parsed.Options.SplitEvery, Case.Split);
        EXPECT_EQ(Parsed.Options.SplitSize, Case.SplitSize);
        EXPECT_EQ(Parsed.Options.Force, Case.Force);
        EXPECT_EQ(Parsed.Options.NoLog, Case.NoLog);
        // A successful parse records the path of the configuration file it read.
        EXPECT_EQ(Parsed.Options.Config, Path);
    }
}

// Each case's Name becomes the test's name through the lambda at the end. The cases cover
// file-only values, overrides from either side, comments, how splits add up, flags of the file
// undone, and refusals naming the file and line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Config,
    ::testing::Values(
        TConfigCase{"FileAlone", "output run.csv\nsplit 1h\nkeep 24\n", {}, "", "run.csv", 24, 1h},
        // Before or after --config on the command line, the command line wins.
        TConfigCase{"CommandLineAfter",
                    "output run.csv\nsplit 1h\nkeep 24\n",
                    {"-o", "other.csv", "--keep", "2"},
                    "",
                    "other.csv",
                    2,
                    1h},
        TConfigCase{"CommandLineBefore",
                    "output run.csv\nsplit 1h\nkeep 24\n",
                    {"--split", "10m", "--output=x.csv"},
                    "",
                    "x.csv",
                    24,
                    10min,
                    true},
        // A comment after a value is no part of it.
        TConfigCase{"CommentAfterAValue",
                    "output t.csv # the file\nsplit 1h\t# hourly\n",
                    {},
                    "",
                    "t.csv",
                    0,
                    1h},
        // Both kinds of split add up within the file; one on the command line replaces both.
        TConfigCase{"SplitsOfTheFileAddUp",
                    "split 1h\nsplit 64K\n",
                    {},
                    "",
                    std::nullopt,
                    0,
                    1h,
                    false,
                    64 * 1024},
        TConfigCase{"CommandLineSplitReplacesTheFiles",
                    "split 1h\nsplit 1M\n",
                    {"--split", "64K"},
                    "",
                    std::nullopt,
                    0,
                    std::nullopt,
                    false,
                    64 * 1024},
        TConfigCase{"CommandLineSplitsAddUp",
                    "split 1M\n",
                    {"--split", "64K", "--split", "2h"},
                    "",
                    std::nullopt,
                    0,
                    2h,
                    false,
                    64 * 1024},
        // A flag of the file is taken back by its negation on the command line.
        TConfigCase{"FlagsOfTheFileTakenBack",
                    "force\nno-log\n",
                    {"--no-force", "--log", "-o", "x.csv"},
                    "",
                    "x.csv"},
        TConfigCase{"FlagsOfTheFileStand",
                    "force\nno-log\n",
                    {},
                    "",
                    std::nullopt,
                    0,
                    std::nullopt,
                    false,
                    0,
                    true,
                    true},
        // An answer instead of a recording would have a service exit at once, recording nothing.
        TConfigCase{"Help", "help\n", {}, "CONF:1: --help is for the command line only"},
        TConfigCase{"List", "split 1h\nlist\n", {}, "CONF:2: --list is for the command line only"},
        TConfigCase{"Version", "--version\n", {}, "CONF:1: --version is for the command line only"},
        TConfigCase{
            "UnknownOption", "split 1h\nsplits 2h\n", {}, "CONF:2: unknown option '--splits'"},
        TConfigCase{"BadValue",
                    "keep none\n",
                    {},
                    "CONF:1: bad number of parts 'none' for --keep: "
                    "use a whole number from 1 up"},
        TConfigCase{"Nested",
                    "config other.conf\n",
                    {},
                    "CONF:1: --config is for the command "
                    "line only"},
        TConfigCase{"Missing",
                    "",
                    {"--config", "/nonexistent/x.conf"},
                    "--config: cannot read "
                    "/nonexistent/x.conf: No "
                    "such file or directory"},
        // What the file and the command line say together must make sense together.
        TConfigCase{"CombinedWithTheCommandLine",
                    "split 1h\n",
                    {"-o", "-"},
                    "--split needs a log "
                    "file, not standard "
                    "output"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A command line parsed on its own, with no configuration file, and the exact message it must be
// refused with.
struct TRefusalCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Error;
};

// A plain parameterized test with no RecorderTest fixture, since nothing is written to disk.
class LongRecordingOption : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(LongRecordingOption, IsRefusedWithWhatIsWrong) {
    // Only the error text is compared, so each message must match word for word, including the
    // examples of accepted values it gives.
    EXPECT_EQ(ParseRecorderArguments(GetParam().Arguments).Error, GetParam().Error);
}

// The refusals are of three kinds. Some are values that don't parse ("SplitWithoutUnit",
// "MinFree", "Sync"), one is below a lower bound ("SplitTooSmall"), and the rest are options that
// need, or exclude, another.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongRecordingOption,
    ::testing::Values(
        TRefusalCase{"SplitWithoutUnit",
                     {"--split", "100"},
                     "bad split '100' for --split: use a duration (10m, 1h, 1d) or a size (100M, "
                     "2G)"},
        TRefusalCase{
            "SplitTooSmall", {"--split", "1K"}, "bad split size '1K' for --split: at least 4K"},
        TRefusalCase{
            "SplitNoLog", {"--split", "1h", "--no-log"}, "--split needs a log file, not --no-log"},
        TRefusalCase{"KeepAlone", {"--keep", "3"}, "--keep needs --split"},
        TRefusalCase{"OnCloseToStandardOutput",
                     {"--on-close", "x", "-o", "-"},
                     "--on-close needs a log file, not standard output"},
        TRefusalCase{"MinFree",
                     {"--min-free", "lots"},
                     "bad size 'lots' for --min-free: use bytes (4096) or K, M, G, T (512K, 100M, "
                     "2G)"},
        TRefusalCase{"Sync",
                     {"--sync", "-1"},
                     "bad interval '-1' for --sync: use seconds (90 or 90s), minutes (15m), "
                     "hours (2h) or days (1d), more than 0, or 0 for never"},
        TRefusalCase{"CaWithoutPublish", {"--ca", "ca.pem"}, "--ca needs --publish"},
        TRefusalCase{"SimulatedAndLibrary",
                     {"--simulated", "--library", "x.so"},
                     "--simulated and --library exclude each other"},
        TRefusalCase{"PublishNoLog",
                     {"--publish", "mqtt://h/t", "--no-log"},
                     "--publish needs a log: --no-log keeps none"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
