#pragma once

// The times within a log that a command line gives (questrovia-log's --from and --to): seconds from
// the first row on the unwrapped device clock
// ("90", "1.5", "90s", "2m30s", "1h", "1h2m3.5s"), so that a gap counts as the time it lasted,
// or a raw time stamp in µs as the file prints it ("@1484000").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TTimeArgument {
    bool Raw = false;
    uint64_t Microseconds = 0; // from the first row, or the raw time stamp
};

// Nothing for anything else; fractions to the µs at most.
std::optional<TTimeArgument> ParseTimeArgument(std::string_view Text);

// The time on the log's time line that Argument means in a log whose first row is at FirstTime,
// for seconds; a raw time stamp, for a log of one segment that starts at FirstTime: the first time
// at or after FirstTime that has it as its low 32 bits (TLogFile::TimeOfStamp for any log).
int64_t ResolveTime(const TTimeArgument& Argument, int64_t FirstTime);
