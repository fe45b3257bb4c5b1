#pragma once

#include <QStringList>

// The window's command line: --help and --version, Qt's own options (-platform, -style, ...) and
// the logs to open in viewers. No option changes what the window does.

// Prints the help or the version and ends the process when either is asked for; returns otherwise.
// Runs before the application object exists, so that both work without a display (over SSH, in a
// package check).
void AnswerHelpOrVersion(int argc, char* argv[]);

// Until the application object exists: should Qt fail to start its platform (no display over
// SSH, say), the process ends with status 2 and the usage line when the command line holds
// anything that is neither Qt's nor the program's, and with status 1 otherwise, instead of
// Qt's abort.
void GuardApplicationStart(int argc, char* argv[]);
// Once the application object exists.
void ApplicationStarted();

// The logs named on the command line once the application has taken Qt's own options; ends the
// process with status 2 and one line on standard error for an unknown option or "-".
QStringList LogArguments();
