#include "run/RunStatus.h"

TExitStatus RunStatus(const TStopResult& Stopped, bool ReadError, const TLogOutcome& Outcome) {
    TExitStatus Status = TExitStatus::Done;
    if (Stopped.Status != 0 || Stopped.IOStatus != 0 || ReadError)
        Status = Worse(Status, TExitStatus::DeviceRefused);
    // A reader of standard output that left took what it wanted: nothing it was given was lost.
    if (!Outcome.FileName.empty() &&
        (Outcome.Failure || (Outcome.RowsLost > 0 && !Outcome.ReaderGone)))
        Status = Worse(Status, TExitStatus::LogFailed);
    // A script must be able to tell a recording with holes from a whole one.
    if (Stopped.FailedReads > 0 || Stopped.SkippedScans > 0)
        Status = Worse(Status, TExitStatus::ScansMissing);
    return Status;
}
