#pragma once

// Whether a program shows its progress line: as a terminal on standard error suggests (Auto), or
// as -q / --quiet and --progress ask.

enum class TProgressMode { Auto, Never, Always };

// Auto shows it where Terminal: a person is watching standard error, and no other output shares
// the screen's line with it.
inline bool ProgressShown(TProgressMode Mode, bool Terminal) {
    return Mode == TProgressMode::Always || (Mode == TProgressMode::Auto && Terminal);
}
