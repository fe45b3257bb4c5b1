#include "RecorderOptions.h"

#include "DeviceLibrary.h"
#include "Ranges.h"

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

TSetter Flag(bool TRecorderOptions::*Field) {
    return [Field](TRecorderOptions& Options, const std::string&, const std::string&) {
        Options.*Field = true;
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
        {"no-log", 0, false, Flag(&TRecorderOptions::NoLog)},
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
        {"quiet", 'q', false, Progress(TProgressMode::Never)},
        {"progress", 0, false, Progress(TProgressMode::Always)},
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
    return {};
}

} // namespace

TParsedArguments ParseRecorderArguments(const std::vector<std::string>& Arguments) {
    TParsedArguments Parsed;
    TRecorderOptions& Options = Parsed.Options;
    bool OptionsEnded = false;
    for (size_t I = 0; I < Arguments.size() && Parsed.Error.empty(); ++I) {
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
            Parsed.Error = "unexpected argument " + Quoted(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument.starts_with("--")) {
            const size_t Equals = Argument.find('=');
            const std::string Name =
                Argument.substr(2, Equals == std::string::npos ? Equals : Equals - 2);
            const std::string Typed = "--" + Name;
            const TOptionSpec* Spec = FindLong(Name);
            if (!Spec)
                Parsed.Error = "unknown option " + Quoted(Typed);
            else if (!Spec->TakesValue && Equals != std::string::npos)
                Parsed.Error = "option " + Typed + " takes no value";
            else if (!Spec->TakesValue)
                Parsed.Error = Spec->Set(Options, {}, Typed);
            else
                Parsed.Error = TakeValue(*Spec, Typed,
                                         Equals == std::string::npos
                                             ? std::nullopt
                                             : std::optional(Argument.substr(Equals + 1)));
        } else {
            for (size_t At = 1; At < Argument.size() && Parsed.Error.empty(); ++At) {
                const std::string Typed = std::string("-") + Argument[At];
                const TOptionSpec* Spec = FindShort(Argument[At]);
                if (!Spec) {
                    Parsed.Error = "unknown option " + Quoted(Typed);
                } else if (!Spec->TakesValue) {
                    Parsed.Error = Spec->Set(Options, {}, Typed);
                } else {
                    Parsed.Error =
                        TakeValue(*Spec, Typed,
                                  At + 1 < Argument.size() ? std::optional(Argument.substr(At + 1))
                                                           : std::nullopt);
                    break;
                }
            }
        }
    }
    if (Parsed.Error.empty() && !Options.Help && !Options.Version && !Options.List)
        Parsed.Error = CheckCombination(Options);
    return Parsed;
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
           "  -o, --output FILE     write the log to FILE; - writes the CSV to standard output\n"
           "                          (default: Log YYYYMMDD_HHMMSS.csv in the current folder,\n"
           "                          with _2, _3, ... rather than replacing a file)\n"
           "      --force           let --output replace an existing FILE\n"
           "      --no-log          read and show the readings, write no file\n"
           "  -t, --duration D      stop once D has passed since the start: 90 or 90s, 15m, 2h,\n"
           "                          1d\n"
           "  -n, --scans N         stop after exactly N scans: the file holds N rows\n"
           "      --library PATH    load the device library from the file PATH instead of\n"
           "                          looking for " +
           DefaultDeviceLibraryName() +
           "\n"
           "  -q, --quiet           show no progress\n"
           "      --progress        show the progress even when standard error is not a\n"
           "                          terminal\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Without -t or -n it records until stopped. SIGINT (Ctrl+C), SIGTERM and SIGHUP\n"
           "stop it: the device ends its acquisition, every row still queued is written and\n"
           "the file is closed. A second signal drops what is still queued and exits at once.\n"
           "A signal the program was started with ignored (nohup) stays ignored. A device\n"
           "library call that has not returned 5 s after the stop was asked for ends the\n"
           "program with the log saved (status 6).\n"
           "A closed standard output (-o - into head, say) stops it the same way, silently.\n"
           "Every message goes to standard error.\n"
           "\n"
           "Exit status:\n"
           "  0  finished or stopped (a signal, the end of -t or -n, a closed output)\n"
           "  1  the device refused: set-up, start or end, or an I/O error (scans were lost)\n"
           "  2  bad usage: an unknown option, a bad range, duration, count or device index\n"
           "  3  the log file could not be created or written, or a second signal\n"
           "     dropped rows still queued for it\n"
           "  4  no supported device, or the library given with --library cannot serve\n"
           "  5  the recording lacks scans: reads failed or scans were skipped\n"
           "  6  a device library call did not return after the recording was to stop\n"
           "When several apply, the lowest of them.\n"
           "\n"
           "More in man " +
           ProgramName + ".\n";
}
