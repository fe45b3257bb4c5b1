/*
 * Declares every recorder option as a row of long name, short letter (0 for none), whether it
 * takes a value, and a setter that writes the parsed value into a TRecorderOptions. Each setter
 * returns an empty string on success and otherwise the complete error message, naming the option
 * as it was typed (Typed) and the bad value. The setters hold references into the Options given to
 * RecorderOptionTable, so that object must outlive the table. Each call simply overwrites its
 * field, so a value applied later wins over an earlier one.
 */
#include "recorder/RecorderOptionTable.h"

#include "cli/Count.h"
#include "cli/Duration.h"
#include "cli/Size.h"
#include "run/Ranges.h"

#include <limits>

namespace {

using TSetter = std::function<std::string(const std::string& Value, const std::string& Typed)>;

// A flag, or with Value false its negation: what a configuration file set, the command line can
// take back.
TSetter Flag(bool& Field, bool Value = true) {
    // Value and Typed are ignored because a flag takes no value; Value false lets a paired
    // negation such as --no-force reset the same field.
    return [&Field, Value](const std::string&, const std::string&) {
        Field = Value;
        return std::string();
    };
}

TSetter Range(int& Field) {
    return [&Field](const std::string& Value, const std::string& Typed) {
        // Field is written only when ParseRange returns a code, so a bad value leaves the earlier
        // setting in place.
        const std::optional<int> Code = ParseRange(Value);
        if (!Code)
            return "bad range " + Quoted(Value) + " for " + Typed +
                   ": use 0-10V, \u00B110V (or +-10V), 0-5V, \u00B15V, 0-2V, \u00B12V, 0-1V, "
                   "\u00B11V or a code 0 to 7";
        Field = *Code;
        return std::string();
    };
}

TSetter Progress(TProgressMode& Field, TProgressMode Mode) {
    return [&Field, Mode](const std::string&, const std::string&) {
        Field = Mode;
        return std::string();
    };
}

TSetter Text(std::optional<std::string>& Field, const char* What) {
    return [&Field, What](const std::string& Value, const std::string& Typed) {
        // An empty value is refused, so this setter never stores an empty string in Field.
        if (Value.empty())
            return std::string("empty ") + What + " for " + Typed;
        Field = Value;
        return std::string();
    };
}

// A duration of more than zero, for the options that take one.
TSetter Duration(std::chrono::nanoseconds& Field) {
    return [&Field](const std::string& Value, const std::string& Typed) {
        std::string Problem;
        const std::optional<std::chrono::nanoseconds> Parsed = ParseDuration(Value, &Problem);
        if (!Parsed)
            return "bad duration " + Quoted(Value) + " for " + Typed + ": " + Problem;
        Field = *Parsed;
        return std::string();
    };
}

// A split is either a duration or a size, told apart by the unit: m is minutes, M mebibytes.
std::string SetSplit(TRecorderOptions& Options, const std::string& Value,
                     const std::string& Typed) {
    const char* const Forms = ": use a duration (10m, 1h, 1d) or a size (100M, 2G)";
    // A trailing digit means no unit, so "90" is refused here rather than read as 90 seconds:
    // without a unit the value could be either kind.
    if (Value.empty() || (Value.back() >= '0' && Value.back() <= '9'))
        return "bad split " + Quoted(Value) + " for " + Typed + Forms;
    // The last character picks the kind: K, M, G or T makes it a size, so "100M" goes to ParseSize
    // while "10m", ending in a lower-case m, falls through to ParseDuration.
    if (const char Unit = Value.back(); Unit == 'K' || Unit == 'M' || Unit == 'G' || Unit == 'T') {
        std::string Problem;
        const std::optional<uint64_t> Size = ParseSize(Value, &Problem);
        if (!Size)
            return "bad split size " + Quoted(Value) + " for " + Typed + ": " + Problem;
        // Below this a part could not hold its header and a row.
        if (*Size < 4096)
            return "bad split size " + Quoted(Value) + " for " + Typed + ": at least 4K";
        // Only SplitSize is written, so a size and a duration given in two --split options both
        // take effect, while a second size replaces the first.
        Options.SplitSize = *Size;
        return std::string();
    }
    std::string Problem;
    const std::optional<std::chrono::nanoseconds> Every = ParseDuration(Value, &Problem);
    if (!Every)
        return "bad split " + Quoted(Value) + " for " + Typed + Forms;
    // Periods shorter than one second are refused even when they parse.
    if (*Every < std::chrono::seconds(1))
        return "bad split " + Quoted(Value) + " for " + Typed + ": at least 1s";
    Options.SplitEvery = *Every;
    return std::string();
}

} // namespace

// Builds a new table on every call; its setters capture Options by reference, so calling it for
// another TRecorderOptions gives a table that writes there instead.
TOptionTable RecorderOptionTable(TRecorderOptions& Options) {
    return {
        {"help", 'h', false, Flag(Options.Help)},
        {"version", 0, false, Flag(Options.Version)},
        {"list", 'l', false, Flag(Options.List)},
        {"device", 'd', true,
         [&Options](const std::string& Value, const std::string& Typed) {
             // The second argument of ParseCount bounds the value; with 31 here, the cast to
             // uint32_t keeps every accepted index.
             const std::optional<uint64_t> Index = ParseCount(Value, 31);
             if (!Index)
                 return "bad device index " + Quoted(Value) + " for " + Typed + ": use 0 to 31";
             Options.Device = static_cast<uint32_t>(*Index);
             return std::string();
         }},
        {"range0", 0, true, Range(Options.Range0)},
        {"range1", 0, true, Range(Options.Range1)},
        {"output", 'o', true,
         [&Options](const std::string& Value, const std::string& Typed) {
             if (Value.empty())
                 return "empty file name for " + Typed;
             Options.Output = Value;
             return std::string();
         }},
        {"force", 0, false, Flag(Options.Force)},
        {"no-force", 0, false, Flag(Options.Force, false)},
        {"no-log", 0, false, Flag(Options.NoLog)},
        {"log", 0, false, Flag(Options.NoLog, false)},
        {"duration", 't', true,
         [&Options](const std::string& Value, const std::string& Typed) {
             std::string Problem;
             Options.Duration = ParseDuration(Value, &Problem);
             if (!Options.Duration)
                 return "bad duration " + Quoted(Value) + " for " + Typed + ": " + Problem;
             return std::string();
         }},
        {"scans", 'n', true,
         [&Options](const std::string& Value, const std::string& Typed) {
             const std::optional<uint64_t> Count =
                 ParseCount(Value, std::numeric_limits<uint64_t>::max());
             // Zero is refused separately because ParseCount accepts 0 (device index 0 passes it
             // above), and -n promises exactly N rows, which needs at least one.
             if (!Count || *Count == 0)
                 return "bad number of scans " + Quoted(Value) + " for " + Typed +
                        ": use a whole number from 1 up";
             Options.Scans = *Count;
             return std::string();
         }},
        {"library", 0, true,
         [&Options](const std::string& Value, const std::string& Typed) {
             if (Value.empty())
                 return "empty path for " + Typed;
             Options.Library = Value;
             return std::string();
         }},
        {"library-in-process", 0, false, Flag(Options.LibraryInProcess)},
        {"no-library-in-process", 0, false, Flag(Options.LibraryInProcess, false)},
        {"simulated", 0, false, Flag(Options.Simulated)},
        {"no-simulated", 0, false, Flag(Options.Simulated, false)},
        {"quiet", 'q', false, Progress(Options.Progress, TProgressMode::Never)},
        {"progress", 0, false, Progress(Options.Progress, TProgressMode::Always)},
        {"split", 0, true,
         [&Options](const std::string& Value, const std::string& Typed) {
             return SetSplit(Options, Value, Typed);
         }},
        {"keep", 0, true,
         [&Options](const std::string& Value, const std::string& Typed) {
             // The bound of 1,000,000 fits the uint32_t Keep; zero is refused because --keep
             // counts the current part, so at least one is always kept.
             const std::optional<uint64_t> Count = ParseCount(Value, 1'000'000);
             if (!Count || *Count == 0)
                 return "bad number of parts " + Quoted(Value) + " for " + Typed +
                        ": use a whole number from 1 up";
             Options.Keep = static_cast<uint32_t>(*Count);
             return std::string();
         }},
        {"on-close", 0, true, Text(Options.OnClose, "command")},
        {"min-free", 0, true,
         [&Options](const std::string& Value, const std::string& Typed) {
             std::string Problem;
             // "0" is matched before ParseSize is called, so it always means never stopping for
             // free space, whatever ParseSize would make of it; any other value must parse as a
             // size.
             Options.MinFree =
                 Value == "0" ? std::optional<uint64_t>(0) : ParseSize(Value, &Problem);
             if (!Options.MinFree)
                 return "bad size " + Quoted(Value) + " for " + Typed + ": " + Problem;
             return std::string();
         }},
        {"sync", 0, true,
         [&Options](const std::string& Value, const std::string& Typed) {
             // As with --min-free, "0" is handled first and stored as a zero interval, meaning no
             // syncing; every other value must parse as a duration.
             if (Value == "0") {
                 Options.Sync = std::chrono::nanoseconds(0);
                 return std::string();
             }
             std::string Problem;
             const std::optional<std::chrono::nanoseconds> Every = ParseDuration(Value, &Problem);
             if (!Every)
                 return "bad interval " + Quoted(Value) + " for " + Typed + ": " + Problem +
                        ", or 0 for never";
             Options.Sync = *Every;
             return std::string();
         }},
        {"config", 0, true, Text(Options.Config, "file name")},
        {"publish", 0, true, Text(Options.Publish, "address")},
        {"ca", 0, true, Text(Options.CaFile, "file name")},
        {"mqtt-auth", 0, true, Text(Options.MqttAuth, "file name")},
        {"publish-buffer", 0, true, Duration(Options.PublishBuffer)},
        {"publish-interval", 0, true, Duration(Options.PublishInterval)},
    };
}
