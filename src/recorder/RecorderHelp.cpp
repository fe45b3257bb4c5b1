/*
 * Builds the recorder's whole --help text as one string: a usage line with the program's name, the
 * option list, how a run stops and ends, a table of exit statuses and a closing line from
 * ManualLine. Three parts vary with the build or the system: the default device library's file
 * name inside the --library line, the broker options, present only when PublishingAvailable()
 * returns true, and the stop requests that StopRequestsHelp() describes. The exit statuses are one
 * list handed to ExitStatusHelp, each code paired with one or two lines of text, followed by the
 * note on which status is reported when several apply.
 */
#include "recorder/RecorderHelp.h"

#include "cli/ExitStatusText.h"
#include "cli/ProgramName.h"
#include "device/DeviceLibrary.h"
#include "platform/StopRequests.h"
#include "publish/Publisher.h"

// Returns the help text for ProgramName, which appears in the usage line and is passed on to
// ManualLine; RecorderMain writes it to standard output and returns status 0 when help is asked
// for and --version is not. Nothing links a line here to its entry in RecorderOptionTable, so an
// option added, renamed or given another default or limit there must be described here by hand. In
// the same way, the codes in the exit status list must match the TExitStatus values that
// RecorderMain turns into the process's status.
std::string RecorderHelp(const std::string& ProgramName) {
    // Each literal that follows another literal is joined to it by the language, so a + is needed
    // only where a std::string or a call's result is spliced in; the first operand, "Usage: " +
    // ProgramName, is already a std::string, which makes each later + an append. Both branches of
    // the publishing choice are string literals, so when publishing is unavailable the empty
    // literal adds nothing. Short options start in column 3 and long-only ones in column 7;
    // continuation lines sit two columns further in than the description they continue.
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
           "      --library-in-process  load the device library into this program instead\n"
           "                          of serving it from questrovia-device-host, where a\n"
           "                          crash or hang of it cannot take the recording down\n"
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
           "was asked for ends the program with the log saved (status 6); served from\n"
           "questrovia-device-host, it ends the host and the run instead (status 7), as does\n"
           "a crash of the library.\n"
           "A closed standard output (-o - into head, say) stops it the same way, silently.\n"
           "Every message goes to standard error.\n"
           "\n" +
           ExitStatusHelp(
               {
                   {0, {"finished or stopped (a signal, the end of -t or -n, a closed output)"}},
                   {1,
                    {"the device refused: set-up, start or end, or an I/O error (scans were "
                     "lost)"}},
                   {2,
                    {"bad usage: an unknown option, a bad range, duration, count or device "
                     "index"}},
                   {3,
                    {"the log file could not be created or written, or a second request to",
                     "stop dropped rows still queued for it"}},
                   {4,
                    {"no supported device, or a device library that was found or given with",
                     "--library cannot serve"}},
                   {5,
                    {"the recording lacks scans: reads failed or scans were skipped, or it",
                     "stopped for free space (--min-free)"}},
                   {6, {"a device library call did not return after the recording was to stop"}},
                   {7,
                    {"the device library crashed, or did not answer after the recording was",
                     "to stop, in questrovia-device-host: the run ended there"}},
               },
               "When several apply, the lowest of them; 7 alone.\n") +
           "\n" + ManualLine(ProgramName);
}
