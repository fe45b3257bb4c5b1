/*
 * Builds the text that --help prints: a usage line per command, what each command reads and
 * reports, every option, the forms a time T may take, and a table of exit statuses followed by the
 * manual's line. It is all one std::string expression, and LogToolMain passes in the program name
 * it took from the arguments, so the usage lines name the program as it was invoked.
 */
#include "logtool/LogToolHelp.h"

#include "cli/ExitStatusText.h"
#include "cli/ProgramName.h"

// The numbers in the exit status table must match TLogToolStatus, which is what LogToolMain
// actually returns: 0 Done, 1 Problems, 2 Usage, 3 Unreadable. A change to either side needs the
// same change to the other.
std::string LogToolHelp(const std::string& ProgramName) {
    // Adjacent string literals join into one literal at compile time, so only the pieces that hold
    // ProgramName or a call need a +. The whole chain stays a std::string because the first +
    // already has ProgramName on one side.
    return "Usage: " + ProgramName + " check FILE...\n" + "  or:  " + ProgramName +
           " stats FILE [--from T] [--to T] [--json]\n" + "  or:  " + ProgramName +
           " cut FILE [--from T] [--to T] -o OUT|- [--force]\n" +
           "Reads the CSV logs that Questrovia and questrovia-record write (either form, the\n"
           "point form or the comma form with ';' between fields), also while they are being\n"
           "written, without disturbing the writer.\n"
           "\n"
           "  check    the header, rows, duration, usual step, every gap, time going\n"
           "           backwards, wraps of the 32-bit time stamp, bad lines, a partial last line\n"
           "  stats    the rows in [T1, T2) and, per channel, count, min, max, mean, RMS,\n"
           "           standard deviation and peak-to-peak of the finite values (NAN,\n"
           "           INF and -INF counted apart)\n"
           "  cut      the header and exactly the bytes of the rows in [T1, T2), nothing\n"
           "           reformatted, into OUT (- for standard output)\n"
           "\n"
           "      --from T      the span's start (default: the first row)\n"
           "      --to T        the span's end, not included (default: after the last row)\n"
           "      --json        stats as JSON: rows, first_us, last_us and channels, each\n"
           "                      with count, min, max, mean, rms, std, p2p, nan, inf, -inf\n"
           "  -o, --output OUT  cut: where to write; - for standard output\n"
           "  -f, --force       cut: let OUT replace an existing file (never the input)\n"
           "  -q, --quiet       show no progress\n"
           "      --progress    show progress even when standard error is not a terminal\n"
           "  -h, --help        show this help and exit\n"
           "      --version     show the version and exit\n"
           "\n"
           "T is seconds from the first row on the log's time line, so a gap counts as the\n"
           "time it lasted: 90, 1.5, 90s, 2m30s, 1h; or a time stamp in µs as the file prints\n"
           "it: @1484000, the first place in file order that shows it. Where the time stamp\n"
           "goes backwards, a new segment of the time line follows on one usual step later.\n"
           "FILE - reads standard input (check and stats). Numbers are\n"
           "printed with a point whatever the locale. On a terminal, reading a file that takes\n"
           "more than a second shows its progress on standard error.\n"
           "\n" +
           ExitStatusHelp(
               {
                   {0, {"done; for check, every log is clean"}},
                   {1,
                    {"check: a log has a problem (a gap, time going backwards, a bad line or a",
                     "partial last line)"}},
                   {2,
                    {"bad usage: an unknown command or option, a bad time, a time out of range"}},
                   {3, {"a file cannot be read or is not a log, or OUT cannot be written"}},
               },
               "For several files, the highest status.\n") +
           "\n" + ManualLine(ProgramName);
}
