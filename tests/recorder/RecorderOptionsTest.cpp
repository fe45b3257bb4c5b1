// The recorder's command line, case by case: what it accepts, what it refuses and how it says so
// (the exit status and the first line of standard error), and what reaches the device.

#include "core/Version.h"
#include "platform/DynamicLibrary.h"
#include "platform/ProgramName.h"
#include "platform/StopRequests.h"
#include "publish/Publisher.h"
#include "recorder/RecorderFixture.h"
#include "recorder/RecorderHelp.h"

#include <algorithm>
#include <optional>

namespace {

// One row of the command-line table. Name becomes the test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so each Name must be unique and a valid test name. Arguments are
// passed after the program path that Run inserts.
struct TCommandCase {
    const char* Name;
    std::vector<std::string> Arguments;
    // The expected return of RecorderMain. In the table, 0 is a run, list, help or version; 2 is a
    // usage error, which must also print the Try line; 4 is a device or library problem.
    int Status;
    // The first line on standard error, and on standard output when given.
    std::string FirstError;
    // When nullopt, standard output must stay empty. When set, it is compared only with the text
    // before the first newline of standard output.
    std::optional<std::string> FirstOutput = std::nullopt;
    // The two range codes and the device index sent to the device, for a run that started.
    std::vector<uint8_t> Config = {};
    // Compared with the first argument of the single ADC_SetConfig call. The default 0 is the
    // first device the fixture offers (indices 0 and 2).
    uint64_t Device = 0;
    // When true, the scripted library's mask is cleared before the run, so it reports no device at
    // all.
    bool NoDevices = false;
};

// A device library that is not there, and the system's own words for that.
const std::string MissingLibrary = "/nonexistent/" + SharedLibraryFileName("VORDAX");
// Opens a path expected to be absent and returns the loader's own message. LibraryMissing can then
// expect this system's wording rather than a fixed text.
std::string LoadError(const std::string& Path) {
    TDynamicLibrary Library;
    EXPECT_FALSE(Library.Open(Path));
    EXPECT_TRUE(Library.NotFound());
    return Library.Error();
}

// The second and last visible line of every status-2 case.
const std::string Try = "Try 'questrovia-record --help' for more information.";

// The in-process recorder fixture, run once for each TCommandCase.
class RecorderCommand : public RecorderTest, public ::testing::WithParamInterface<TCommandCase> {};

// Every case gets devices 0 and 2 with one scripted read of scans 1 to 5. Cases differ only in
// their arguments and, for NoDevices, in the mask.
TEST_P(RecorderCommand, AnswersWithTheStatusAndTheFirstLine) {
    const TCommandCase& Case = GetParam();
    // A mask of 0 leaves Devices listed but none present, which gives "no supported device found"
    // for both -n and --list.
    if (Case.NoDevices)
        Library.Mask = 0;
    Library.Reads = {Scans(1, 5)};
    EXPECT_EQ(Run(Case.Arguments), Case.Status);
    // Progress lines redrawn after a carriage return are cut down to what remains visible, so
    // Lines[0] is the first line a reader would see.
    const std::vector<std::string> Lines = MessageLines();
    // An empty FirstError means standard error shows nothing, as for --list, --help and --version.
    if (Case.FirstError.empty()) {
        EXPECT_TRUE(Lines.empty()) << Messages();
    } else {
        ASSERT_FALSE(Lines.empty());
        EXPECT_EQ(Lines[0], Case.FirstError);
        // A usage error points to the help, as the window's command line does.
        if (Case.Status == 2) {
            // Exactly two lines: no other message may come between the error and the pointer to
            // the help.
            EXPECT_EQ(Lines, (std::vector<std::string>{Case.FirstError, Try}));
        }
    }
    if (Case.FirstOutput) {
        // If standard output has no newline, find returns npos and substr takes the whole text.
        EXPECT_EQ(Output().substr(0, Output().find('\n')), *Case.FirstOutput);
    } else {
        EXPECT_EQ(Output(), "");
    }

    // Every recorded ADC_SetConfig call, in order.
    const std::vector<TScriptedCall> SetConfig = Library.CallsTo("ADC_SetConfig");
    if (Case.Config.empty()) {
        EXPECT_TRUE(SetConfig.empty());
    } else {
        // A run that starts configures the device once, and only once. at(0) below throws, failing
        // the test, if the call recorded no arguments.
        ASSERT_EQ(SetConfig.size(), 1u);
        EXPECT_EQ(SetConfig[0].Config, Case.Config);
        EXPECT_EQ(SetConfig[0].Args.at(0), Case.Device);
        // A good command also ends its run, as the window's Stop does.
        EXPECT_EQ(Library.CallNames().back(), "ADC_BulkContinuousEnd");
    }
}

// Messages are expected to start with the bare program name, even though Run passes the full path
// as the first argument.
const std::string Bad = "questrovia-record: ";
const std::string Ranges =
    ": use 0-10V, \u00B110V (or +-10V), 0-5V, \u00B15V, 0-2V, \u00B12V, 0-1V, \u00B11V or a "
    "code 0 to 7";
// The shared tail of bad-duration messages, except the too-long and too-fine cases, which carry
// their own reasons.
const std::string Durations =
    ": use seconds (90 or 90s), minutes (15m), hours (2h) or days (1d), more than 0";
const std::string Starting = "Starting\u2026";

// Positional fields follow TCommandCase's order: Name, Arguments, Status, FirstError, FirstOutput,
// Config, Device, NoDevices.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderCommand,
    ::testing::Values(
        // Ranges: every spelling, and what is no range.
        TCommandCase{"Defaults", {"-n", "5", "--no-log"}, 0, Starting, {}, {1, 1}},
        TCommandCase{"RangeNames",
                     {"--range0", "+-5V", "--range1=0-1V", "-n5", "--no-log"},
                     0,
                     Starting,
                     {},
                     {3, 6}},
        TCommandCase{"RangeSignAndCode",
                     {"--range0", "\u00B12V", "--range1", "7", "-qn", "5", "--no-log"},
                     0,
                     Starting,
                     {},
                     {5, 7}},
        TCommandCase{
            "RangeOutside", {"--range0", "11V"}, 2, Bad + "bad range '11V' for --range0" + Ranges},
        TCommandCase{
            "RangeCodeOutside", {"--range1=8"}, 2, Bad + "bad range '8' for --range1" + Ranges},
        TCommandCase{
            "RangeMissing", {"-n", "5", "--range0"}, 2, Bad + "option --range0 needs a value"},
        // Durations.
        TCommandCase{"Duration", {"-t", "0.05s", "--no-log"}, 0, Starting, {}, {1, 1}},
        TCommandCase{"DurationZero", {"-t", "0"}, 2, Bad + "bad duration '0' for -t" + Durations},
        TCommandCase{"DurationUnit",
                     {"--duration", "15x"},
                     2,
                     Bad + "bad duration '15x' for --duration" + Durations},
        TCommandCase{"DurationNegative",
                     {"--duration=-1m"},
                     2,
                     Bad + "bad duration '-1m' for --duration" + Durations},
        TCommandCase{"DurationTooLong",
                     {"-t", "2600000h"},
                     2,
                     Bad + "bad duration '2600000h' for -t: too long: at most 2500000h (about "
                           "285 years)"},
        TCommandCase{"DurationTooFine",
                     {"-t", "1.9999999999"},
                     2,
                     Bad + "bad duration '1.9999999999' for -t: too many decimals: at most 9, "
                           "down to the nanosecond"},
        // Scan counts.
        TCommandCase{"ScansZero",
                     {"-n", "0"},
                     2,
                     Bad + "bad number of scans '0' for -n: use a whole number from 1 up"},
        TCommandCase{"ScansNotANumber",
                     {"--scans", "1e4"},
                     2,
                     Bad + "bad number of scans '1e4' for --scans: use a whole number from 1 up"},
        // Devices.
        TCommandCase{"Device", {"-d", "2", "-n", "5", "--no-log"}, 0, Starting, {}, {1, 1}, 2},
        TCommandCase{"DeviceAbsent",
                     {"-d", "3", "-n", "5"},
                     4,
                     Bad + "no supported device at index 3 (--list shows those there are)"},
        TCommandCase{"DeviceOutside",
                     {"--device", "32"},
                     2,
                     Bad + "bad device index '32' for --device: use 0 to 31"},
        TCommandCase{"DeviceNotANumber",
                     {"-d", "first"},
                     2,
                     Bad + "bad device index 'first' for -d: use 0 to 31"},
        TCommandCase{
            "NoDevice", {"-n", "5"}, 4, Bad + "no supported device found", {}, {}, 0, true},
        TCommandCase{
            "ListNoDevice", {"--list"}, 4, Bad + "no supported device found", {}, {}, 0, true},
        TCommandCase{"List", {"-l"}, 0, "", "[0] Scripted(8180)"},
        TCommandCase{"LibraryMissing",
                     {"--library", MissingLibrary, "-n", "5"},
                     4,
                     Bad + "The device library " + MissingLibrary + " cannot be loaded (" +
                         LoadError(MissingLibrary) + ")."},
        // Everything else a command line can get wrong.
        TCommandCase{"UnknownLong", {"--bogus"}, 2, Bad + "unknown option '--bogus'"},
        TCommandCase{"GroupedFlags", {"-ql"}, 0, "", "[0] Scripted(8180)"},
        TCommandCase{"UnknownInGroup", {"-qx"}, 2, Bad + "unknown option '-x'"},
        TCommandCase{"Argument", {"-n", "5", "run.csv"}, 2, Bad + "unexpected argument 'run.csv'"},
        TCommandCase{
            "AfterEndOfOptions", {"--", "--version"}, 2, Bad + "unexpected argument '--version'"},
        TCommandCase{"FlagWithValue", {"--force=yes"}, 2, Bad + "option --force takes no value"},
        TCommandCase{"NoLogAndOutput",
                     {"--no-log", "-o", "x.csv"},
                     2,
                     Bad + "--no-log and --output exclude each other"},
        TCommandCase{"UnknownAfterVersion",
                     {"--version", "--bogus-after-is-still-read"},
                     2,
                     Bad + "unknown option '--bogus-after-is-still-read'"},
        TCommandCase{"VersionBeforeHelp",
                     {"--help", "--version"},
                     0,
                     "",
                     std::string("questrovia-record ") + QUESTROVIA_VERSION},
        TCommandCase{"Help", {"-h"}, 0, "", "Usage: questrovia-record [OPTION]..."}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The help offers what this build has: the broker's options only where it can publish, and the
// system's own ways to stop a program and to read its manual.
TEST(RecorderHelp, DescribesTheBuildItIsIn) {
    // The help text for the program name "questrovia-record", which also shapes the manual
    // reference checked below.
    const std::string Help = RecorderHelp("questrovia-record");
    // Each broker option must appear exactly when this build can publish, and be absent otherwise.
    for (const char* Option : {"--publish URL", "--ca FILE", "--mqtt-auth FILE", "--publish-buffer",
                               "--publish-interval"})
        EXPECT_EQ(Help.find(Option) != std::string::npos, PublishingAvailable()) << Option;
    // The platform's stop-request text must follow directly after "until stopped." and its
    // newline.
    EXPECT_NE(Help.find(std::string("until stopped.\n") + StopRequestsHelp()), std::string::npos)
        << Help;
    EXPECT_TRUE(Help.ends_with("More in " + ManualReference("questrovia-record") + ".\n")) << Help;
    // Walks the help line by line. Because the help must end in a newline, as checked above, no
    // trailing text escapes the loop.
    size_t Start = 0;
    for (size_t End; (End = Help.find('\n', Start)) != std::string::npos; Start = End + 1) {
        // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted. For "±", C2 B1,
        // B1 & C0 gives 80, so it counts once, and a line may hold 80 such characters.
        const std::string Line = Help.substr(Start, End - Start);
        // Columns, not bytes: "±" is two bytes and one column.
        EXPECT_LE(
            std::count_if(Line.begin(), Line.end(),
                          [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }),
            80)
            << Line;
    }
}

} // namespace
