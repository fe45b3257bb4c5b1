#include "recorder/RecorderOptions.h"

#include "device/DeviceLibrary.h"
#include "platform/ProgramName.h"
#include "platform/StopRequests.h"
#include "publish/Publisher.h"
#include "recorder/ConfigFile.h"
#include "run/Ranges.h"

#include <functional>
#include <limits>

namespace {

using TSetter = std::function<std::string(TRecorderOptions&, const std::string& Value,
                                          const std::string& Typed)>;

// One option: its long and short name (0 for none), whether it takes a value, and what it does;
// the setter returns what is wrong with the value, or nothing.
struct TOptionSpec {
    const char* Long;
    char Short;
    bool TakesValue;
    TSetter Set;
};

std::string Quoted(const std::string& Text) {
    return "'" + Text + "'";
}

// A whole decimal number with no sign, no spaces and no more than Max.
std::optional<uint64_t> ParseCount(const std::string& Text, uint64_t Max) {
    if (Text.empty() || Text.size() > 20)
        return std::nullopt;
    uint64_t Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        const uint64_t Digit = static_cast<uint64_t>(C - '0');
        if (Value > (Max - Digit) / 10)
            return std::nullopt;
        Value = Value * 10 + Digit;
    }
    return Value;
}

// A flag, or with Value false its negation: what a configuration file set, the command line can
// take back.
TSetter Flag(bool TRecorderOptions::*Field, bool Value = true) {
    return [Field, Value](TRecorderOptions& Options, const std::string&, const std::string&) {
        Options.*Field = Value;
        return std::string();
    };
}

TSetter Range(int TRecorderOptions::*Field) {
    return [Field](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
        const std::optional<int> Code = ParseRange(Value);
        if (!Code)
            return "bad range " + Quoted(Value) + " for " + Typed +
                   ": use 0-10V, \u00B110V (or +-10V), 0-5V, \u00B15V, 0-2V, \u00B12V, 0-1V, "
                   "\u00B11V or a code 0 to 7";
        Options.*Field = *Code;
        return std::string();
    };
}

TSetter Progress(TProgressMode Mode) {
    return [Mode](TRecorderOptions& Options, const std::string&, const std::string&) {
        Options.Progress = Mode;
        return std::string();
    };
}

TSetter Text(std::optional<std::string> TRecorderOptions::*Field, const char* What) {
    return [Field, What](TRecorderOptions& Options, const std::string& Value,
                         const std::string& Typed) {
        if (Value.empty())
            return std::string("empty ") + What + " for " + Typed;
        Options.*Field = Value;
        return std::string();
    };
}

// A duration of more than zero, for the options that take one.
TSetter Duration(std::chrono::nanoseconds TRecorderOptions::*Field) {
    return [Field](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
        std::string Problem;
        const std::optional<std::chrono::nanoseconds> Parsed = ParseDuration(Value, &Problem);
        if (!Parsed)
            return "bad duration " + Quoted(Value) + " for " + Typed + ": " + Problem;
        Options.*Field = *Parsed;
        return std::string();
    };
}

// A split is either a duration or a size, told apart by the unit: m is minutes, M mebibytes.
std::string SetSplit(TRecorderOptions& Options, const std::string& Value,
                     const std::string& Typed) {
    const char* const Forms = ": use a duration (10m, 1h, 1d) or a size (100M, 2G)";
    if (Value.empty() || (Value.back() >= '0' && Value.back() <= '9'))
        return "bad split " + Quoted(Value) + " for " + Typed + Forms;
    if (const char Unit = Value.back(); Unit == 'K' || Unit == 'M' || Unit == 'G' || Unit == 'T') {
        std::string Problem;
        const std::optional<uint64_t> Size = ParseSize(Value, &Problem);
        if (!Size)
            return "bad split size " + Quoted(Value) + " for " + Typed + ": " + Problem;
        // Below this a part could not hold its header and a row.
        if (*Size < 4096)
            return "bad split size " + Quoted(Value) + " for " + Typed + ": at least 4K";
        Options.SplitSize = *Size;
        return std::string();
    }
    std::string Problem;
    const std::optional<std::chrono::nanoseconds> Every = ParseDuration(Value, &Problem);
    if (!Every)
        return "bad split " + Quoted(Value) + " for " + Typed + Forms;
    if (*Every < std::chrono::seconds(1))
        return "bad split " + Quoted(Value) + " for " + Typed + ": at least 1s";
    Options.SplitEvery = *Every;
    return std::string();
}

const std::vector<TOptionSpec>& Specs() {
    static const std::vector<TOptionSpec> List = {
        {"help", 'h', false, Flag(&TRecorderOptions::Help)},
        {"version", 0, false, Flag(&TRecorderOptions::Version)},
        {"list", 'l', false, Flag(&TRecorderOptions::List)},
        {"device", 'd', true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             const std::optional<uint64_t> Index = ParseCount(Value, 31);
             if (!Index)
                 return "bad device index " + Quoted(Value) + " for " + Typed + ": use 0 to 31";
             Options.Device = static_cast<uint32_t>(*Index);
             return std::string();
         }},
        {"range0", 0, true, Range(&TRecorderOptions::Range0)},
        {"range1", 0, true, Range(&TRecorderOptions::Range1)},
        {"output", 'o', true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             if (Value.empty())
                 return "empty file name for " + Typed;
             Options.Output = Value;
             return std::string();
         }},
        {"force", 0, false, Flag(&TRecorderOptions::Force)},
        {"no-force", 0, false, Flag(&TRecorderOptions::Force, false)},
        {"no-log", 0, false, Flag(&TRecorderOptions::NoLog)},
        {"log", 0, false, Flag(&TRecorderOptions::NoLog, false)},
        {"duration", 't', true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             std::string Problem;
             Options.Duration = ParseDuration(Value, &Problem);
             if (!Options.Duration)
                 return "bad duration " + Quoted(Value) + " for " + Typed + ": " + Problem;
             return std::string();
         }},
        {"scans", 'n', true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             const std::optional<uint64_t> Count =
                 ParseCount(Value, std::numeric_limits<uint64_t>::max());
             if (!Count || *Count == 0)
                 return "bad number of scans " + Quoted(Value) + " for " + Typed +
                        ": use a whole number from 1 up";
             Options.Scans = *Count;
             return std::string();
         }},
        {"library", 0, true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             if (Value.empty())
                 return "empty path for " + Typed;
             Options.Library = Value;
             return std::string();
         }},
        {"simulated", 0, false, Flag(&TRecorderOptions::Simulated)},
        {"no-simulated", 0, false, Flag(&TRecorderOptions::Simulated, false)},
        {"quiet", 'q', false, Progress(TProgressMode::Never)},
        {"progress", 0, false, Progress(TProgressMode::Always)},
        {"split", 0, true, SetSplit},
        {"keep", 0, true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             const std::optional<uint64_t> Count = ParseCount(Value, 1'000'000);
             if (!Count || *Count == 0)
                 return "bad number of parts " + Quoted(Value) + " for " + Typed +
                        ": use a whole number from 1 up";
             Options.Keep = static_cast<uint32_t>(*Count);
             return std::string();
         }},
        {"on-close", 0, true, Text(&TRecorderOptions::OnClose, "command")},
        {"min-free", 0, true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
             std::string Problem;
             Options.MinFree =
                 Value == "0" ? std::optional<uint64_t>(0) : ParseSize(Value, &Problem);
             if (!Options.MinFree)
                 return "bad size " + Quoted(Value) + " for " + Typed + ": " + Problem;
             return std::string();
         }},
        {"sync", 0, true,
         [](TRecorderOptions& Options, const std::string& Value, const std::string& Typed) {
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
        {"config", 0, true, Text(&TRecorderOptions::Config, "file name")},
        {"publish", 0, true, Text(&TRecorderOptions::Publish, "address")},
        {"ca", 0, true, Text(&TRecorderOptions::CaFile, "file name")},
        {"mqtt-auth", 0, true, Text(&TRecorderOptions::MqttAuth, "file name")},
        {"publish-buffer", 0, true, Duration(&TRecorderOptions::PublishBuffer)},
        {"publish-interval", 0, true, Duration(&TRecorderOptions::PublishInterval)},
    };
    return List;
}

const TOptionSpec* FindLong(std::string_view Name) {
    for (const TOptionSpec& Spec : Specs())
        if (Name == Spec.Long)
            return &Spec;
    return nullptr;
}

const TOptionSpec* FindShort(char Name) {
    for (const TOptionSpec& Spec : Specs())
        if (Spec.Short != 0 && Spec.Short == Name)
            return &Spec;
    return nullptr;
}

// Combinations that cannot be meant as typed.
std::string CheckCombination(const TRecorderOptions& Options) {
    if (Options.NoLog && Options.Output)
        return "--no-log and --output exclude each other";
    if (Options.Simulated && Options.Library)
        return "--simulated and --library exclude each other";
    const bool Parts = Options.Split();
    const bool NoFile = Options.NoLog || Options.Output == "-";
    if (Parts && NoFile)
        return std::string("--split needs a log file, not ") +
               (Options.NoLog ? "--no-log" : "standard output");
    if (Options.Keep > 0 && !Parts)
        return "--keep needs --split";
    if (Options.OnClose && NoFile)
        return std::string("--on-close needs a log file, not ") +
               (Options.NoLog ? "--no-log" : "standard output");
    if (Options.Publish && Options.NoLog)
        return "--publish needs a log: --no-log keeps none";
    if (!Options.Publish && (Options.CaFile || Options.MqttAuth))
        return std::string(Options.CaFile ? "--ca" : "--mqtt-auth") + " needs --publish";
    return {};
}

// The options of Arguments applied to Options in order; what is wrong, or empty.
std::string ApplyArguments(TRecorderOptions& Options, const std::vector<std::string>& Arguments) {
    std::string Error;
    bool OptionsEnded = false;
    for (size_t I = 0; I < Arguments.size() && Error.empty(); ++I) {
        const std::string& Argument = Arguments[I];
        // The value of an option, from the rest of its argument or from the next one.
        const auto TakeValue = [&](const TOptionSpec& Spec, const std::string& Typed,
                                   std::optional<std::string> Attached) {
            if (!Attached) {
                if (I + 1 >= Arguments.size())
                    return "option " + Typed + " needs a value";
                Attached = Arguments[++I];
            }
            return Spec.Set(Options, *Attached, Typed);
        };

        if (OptionsEnded || Argument == "-" || Argument.size() < 2 || Argument[0] != '-') {
            Error = "unexpected argument " + Quoted(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument.starts_with("--")) {
            const size_t Equals = Argument.find('=');
            const std::string Name =
                Argument.substr(2, Equals == std::string::npos ? Equals : Equals - 2);
            const std::string Typed = "--" + Name;
            const TOptionSpec* Spec = FindLong(Name);
            if (!Spec)
                Error = "unknown option " + Quoted(Typed);
            else if (!Spec->TakesValue && Equals != std::string::npos)
                Error = "option " + Typed + " takes no value";
            else if (!Spec->TakesValue)
                Error = Spec->Set(Options, {}, Typed);
            else
                Error = TakeValue(*Spec, Typed,
                                  Equals == std::string::npos
                                      ? std::nullopt
                                      : std::optional(Argument.substr(Equals + 1)));
        } else {
            for (size_t At = 1; At < Argument.size() && Error.empty(); ++At) {
                const std::string Typed = std::string("-") + Argument[At];
                const TOptionSpec* Spec = FindShort(Argument[At]);
                if (!Spec) {
                    Error = "unknown option " + Quoted(Typed);
                } else if (!Spec->TakesValue) {
                    Error = Spec->Set(Options, {}, Typed);
                } else {
                    Error =
                        TakeValue(*Spec, Typed,
                                  At + 1 < Argument.size() ? std::optional(Argument.substr(At + 1))
                                                           : std::nullopt);
                    break;
                }
            }
        }
    }
    return Error;
}

// Options that only make sense typed on a command line: another file, or an answer instead of a
// recording, which would make a service exit at once with nothing recorded.
bool CommandLineOnly(const std::string& Argument) {
    for (const char* Name : {"--config", "--help", "--version", "--list"})
        if (Argument == Name || Argument.starts_with(std::string(Name) + "="))
            return true;
    return false;
}

// The options of the configuration file Path, then those of the command line over them;
// CommandLine holds the command line's options alone.
std::string ApplyConfig(TRecorderOptions& Options, const std::string& Path,
                        const std::vector<std::string>& Arguments,
                        const TRecorderOptions& CommandLine) {
    std::string Problem;
    const std::optional<std::vector<TConfigLine>> Lines = ReadConfigFile(Path, Problem);
    if (!Lines)
        return "--config: " + Problem;
    TRecorderOptions FromFile;
    for (const TConfigLine& Line : *Lines) {
        const std::string Where = Path + ":" + std::to_string(Line.Number) + ": ";
        if (CommandLineOnly(Line.Argument))
            return Where + Line.Argument.substr(0, Line.Argument.find('=')) +
                   " is for the command line only";
        if (std::string Error = ApplyArguments(FromFile, {Line.Argument}); !Error.empty())
            return Where + Error;
    }
    // Both kinds of split add up within one place; the command line's replace the file's.
    if (CommandLine.Split()) {
        FromFile.SplitEvery.reset();
        FromFile.SplitSize = 0;
    }
    FromFile.Config = Path;
    Options = FromFile;
    return ApplyArguments(Options, Arguments);
}

} // namespace

TParsedArguments ParseRecorderArguments(const std::vector<std::string>& Arguments) {
    TParsedArguments Parsed;
    TRecorderOptions& Options = Parsed.Options;
    Parsed.Error = ApplyArguments(Options, Arguments);
    if (Parsed.Error.empty() && Options.Config && !Options.Help && !Options.Version)
        Parsed.Error = ApplyConfig(Options, *Options.Config, Arguments, TRecorderOptions(Options));
    if (Parsed.Error.empty() && !Options.Help && !Options.Version && !Options.List)
        Parsed.Error = CheckCombination(Options);
    return Parsed;
}

std::optional<uint64_t> ParseSize(std::string_view Text, std::string* Problem) {
    const auto Fail = [&](const char* Why) -> std::optional<uint64_t> {
        if (Problem)
            *Problem = Why;
        return std::nullopt;
    };
    const char* const Forms = "use bytes (4096) or K, M, G, T (512K, 100M, 2G)";
    uint64_t Unit = 1;
    if (!Text.empty()) {
        const size_t Shift = std::string_view("KMGT").find(Text.back());
        if (Shift != std::string_view::npos) {
            Unit = uint64_t(1) << (10 * (Shift + 1));
            Text.remove_suffix(1);
        }
    }
    const size_t Point = Text.find('.');
    const std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    if (Whole.empty() || (Point != std::string_view::npos && (Fraction.empty() || Unit == 1)))
        return Fail(Forms);
    for (const std::string_view Part : {Whole, Fraction})
        for (const char C : Part)
            if (C < '0' || C > '9')
                return Fail(Forms);
    constexpr uint64_t Limit = uint64_t(1) << 62;
    uint64_t Bytes = 0;
    for (const char C : Whole) {
        const uint64_t Digit = static_cast<uint64_t>(C - '0') * Unit;
        if (Bytes > (Limit - Digit) / 10)
            return Fail("too large: at most 4096P");
        Bytes = Bytes * 10 + Digit;
    }
    // The fraction in whole bytes, rounded down: 1.5K is 1536.
    if (Fraction.size() > 9)
        return Fail("too many decimals: at most 9");
    long double Part = 0, Scale = 1;
    for (const char C : Fraction) {
        Scale /= 10;
        Part += (C - '0') * Scale;
    }
    Bytes += static_cast<uint64_t>(Part * static_cast<long double>(Unit));
    return Bytes;
}

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view Text, std::string* Problem) {
    using namespace std::chrono;
    const auto Fail = [&](const char* Why) -> std::optional<nanoseconds> {
        if (Problem)
            *Problem = Why;
        return std::nullopt;
    };
    const char* const Forms =
        "use seconds (90 or 90s), minutes (15m), hours (2h) or days (1d), more than 0";
    uint64_t Unit = 1'000'000'000; // seconds
    if (!Text.empty()) {
        switch (Text.back()) {
        case 's':
            Text.remove_suffix(1);
            break;
        case 'm':
            Unit *= 60;
            Text.remove_suffix(1);
            break;
        case 'h':
            Unit *= 3600;
            Text.remove_suffix(1);
            break;
        case 'd':
            Unit *= 86400;
            Text.remove_suffix(1);
            break;
        }
    }
    const size_t Point = Text.find('.');
    const std::string_view Whole = Text.substr(0, Point);
    const std::string_view Fraction =
        Point == std::string_view::npos ? std::string_view() : Text.substr(Point + 1);
    if ((Whole.empty() && Fraction.empty()) ||
        (Point != std::string_view::npos && Fraction.empty()))
        return Fail(Forms);
    for (const std::string_view Part : {Whole, Fraction})
        for (const char C : Part)
            if (C < '0' || C > '9')
                return Fail(Forms);
    // Nanoseconds are the finest a duration can tell: a tenth digit would be silently dropped.
    if (Fraction.size() > 9)
        return Fail("too many decimals: at most 9, down to the nanosecond");
    // Nanoseconds in a signed 64-bit count reach about 292 years; a fraction added below stays
    // under one more unit, so a whole part within this limit cannot overflow.
    constexpr uint64_t Limit = MaxDurationHours * 3600 * 1'000'000'000;
    uint64_t Nanoseconds = 0;
    for (const char C : Whole) {
        const uint64_t Digit = static_cast<uint64_t>(C - '0') * Unit;
        if (Nanoseconds > (Limit - Digit) / 10)
            return Fail("too long: at most 2500000h (about 285 years)");
        Nanoseconds = Nanoseconds * 10 + Digit;
    }
    uint64_t Scale = Unit;
    for (const char C : Fraction) {
        Scale /= 10;
        Nanoseconds += static_cast<uint64_t>(C - '0') * Scale;
    }
    if (Nanoseconds == 0)
        return Fail(Forms);
    return nanoseconds(static_cast<int64_t>(Nanoseconds));
}

std::string RecorderHelp(const std::string& ProgramName) {
    return "Usage: " + ProgramName + " [OPTION]...\n" +
           "Records the two analog channels of an acquisition device to a CSV file, as the\n"
           "Questrovia window does, from a shell and without a display.\n"
           "\n"
           "  -l, --list            list the supported devices, one per line, and exit\n"
           "  -d, --device N        record from the device with index N\n"
           "                          (default: the first supported device)\n"
           "      --range0 R        the input range of channel 0 and of channel 1: 0-10V,\n"
           "      --range1 R          \u00B110V (also +-10V), 0-5V, \u00B15V, 0-2V, \u00B12V, "
           "0-1V, \u00B11V,\n"
           "                          or the code 0 to 7 (default: \u00B110V)\n"
           "  -o, --output FILE     write the log to FILE; - writes the CSV to standard\n"
           "                          output (default: Log YYYYMMDD_HHMMSS.csv in the\n"
           "                          current folder, with _2, _3, ... rather than\n"
           "                          replacing a file)\n"
           "      --force           let --output replace an existing FILE (never a part\n"
           "                          of --split); --no-force takes it back\n"
           "      --no-log          read and show the readings, write no file; --log\n"
           "                          takes it back\n"
           "  -t, --duration D      stop once D has passed since the start: 90 or 90s, 15m,\n"
           "                          2h, 1d\n"
           "  -n, --scans N         stop after exactly N scans: the file holds N rows\n"
           "      --library PATH    load the device library from the file PATH instead of\n"
           "                          looking for " +
           DefaultDeviceLibraryName() +
           "\n"
           "      --simulated       record the built-in simulated device, whatever library\n"
           "                          is installed; without it a library that is found but\n"
           "                          cannot serve ends the program (status 4)\n"
           "      --split D|SIZE    write the log in parts, each a complete log with its own\n"
           "                          header: a new part at every multiple of D on the local\n"
           "                          clock (10m, 1h starts one on the hour, 1d at midnight)\n"
           "                          and before a part grows beyond SIZE (100M, 2G); give\n"
           "                          both for whichever comes first. -o NAME.csv writes\n"
           "                          NAME_0001.csv, NAME_0002.csv, ..., after the highest\n"
           "                          number already there, never replacing a file;\n"
           "                          time-stamped names carry the moment of each part's\n"
           "                          first scan\n"
           "      --keep N          keep at most N parts of this recording, the current one\n"
           "                          included, removing its oldest finished ones\n"
           "      --on-close CMD    run the program CMD with each finished part's path as\n"
           "                          its one argument (no shell); its failure is reported\n"
           "      --min-free SIZE   stop cleanly (status 5) before the log's file system has\n"
           "                          less than SIZE free; warn at twice that (default: 1%\n"
           "                          of it, at least 100M; 0 never stops)\n"
           "      --sync S          sync the log onto the disk S seconds after a write, at\n"
           "                          most that often: a power cut loses no more than S\n"
           "                          (default 1; 0 never; below 0.001 after every write)\n"
           "      --config FILE     read long options from FILE, one a line (\"split 1h\"),\n"
           "                          a # after a space starting a comment; the command\n"
           "                          line overrides them, its --split replaces the file's\n" +
           // A build without a broker client refuses these: its help does not offer them.
           (PublishingAvailable()
                ? "      --publish URL     publish the rows live to an MQTT broker as well:\n"
                  "                          mqtt://HOST[:PORT]/TOPIC or mqtts://...; rows to\n"
                  "                          TOPIC/rows, the state to TOPIC/status\n"
                  "      --ca FILE         the certificate authorities that mqtts:// trusts\n"
                  "      --mqtt-auth FILE  the broker's user name and password: the first and\n"
                  "                          second line of FILE\n"
                  "      --publish-buffer D  how long rows wait for a broker that is away before\n"
                  "                          they are dropped (default 60s)\n"
                  "      --publish-interval D  at most one message of rows per D (default 1s)\n"
                : "") +
           "  -q, --quiet           show no progress\n"
           "      --progress        show the progress even when standard error is not a\n"
           "                          terminal\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Without -t or -n it records until stopped.\n" +
           // What stops a program differs between the systems.
           StopRequestsHelp() +
           "Stopped, the device ends its acquisition, every row still queued is written and\n"
           "the file is closed; a second request to stop drops what is still queued and\n"
           "exits at once. A device library call that has not returned 5 s after the stop\n"
           "was asked for ends the program with the log saved (status 6).\n"
           "A closed standard output (-o - into head, say) stops it the same way, silently.\n"
           "Every message goes to standard error.\n"
           "\n"
           "Exit status:\n"
           "  0  finished or stopped (a signal, the end of -t or -n, a closed output)\n"
           "  1  the device refused: set-up, start or end, or an I/O error (scans were lost)\n"
           "  2  bad usage: an unknown option, a bad range, duration, count or device index\n"
           "  3  the log file could not be created or written, or a second request to\n"
           "     stop dropped rows still queued for it\n"
           "  4  no supported device, or a device library that was found or given with\n"
           "     --library cannot serve\n"
           "  5  the recording lacks scans: reads failed or scans were skipped, or it\n"
           "     stopped for free space (--min-free)\n"
           "  6  a device library call did not return after the recording was to stop\n"
           "When several apply, the lowest of them.\n"
           "\n"
           "More in " +
           ManualReference(ProgramName) + ".\n";
}
