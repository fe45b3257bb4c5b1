#pragma once

// What a finished run means for the exit status of the program that made it, the same in the
// window and in the recorder.

#include "run/ExitStatus.h"
#include "run/RunResults.h"

// Stopped is what Stop reported, ReadError whether the periodic read hit an error it could not
// handle itself, Outcome what became of the log once it was closed.
TExitStatus RunStatus(const TStopResult& Stopped, bool ReadError, const TLogOutcome& Outcome);
