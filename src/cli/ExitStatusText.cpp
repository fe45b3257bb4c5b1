/*
 * Lays out each status's lines, the later ones indented by five spaces so they line up under the
 * first when the status has one digit.
 */
#include "cli/ExitStatusText.h"

std::string ExitStatusHelp(const std::vector<TExitStatusText>& Statuses,
                           const std::string& Closing) {
    std::string Text = "Exit status:\n";
    for (const TExitStatusText& Status : Statuses)
        for (size_t Line = 0; Line < Status.Lines.size(); ++Line)
            Text += (Line == 0 ? "  " + std::to_string(Status.Status) + "  " : "     ") +
                    Status.Lines[Line] + "\n";
    return Text + Closing;
}
