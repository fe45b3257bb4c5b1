#include "recorder/ProgressText.h"

#include "cli/ProgressFields.h"
#include "cli/Size.h"
#include "run/RunMessages.h"

#include <algorithm>
#include <vector>

namespace {

// How far the run is towards the nearer of its limits, 0 to 1; nothing without a limit.
std::optional<double> Done(const TProgressState& State) {
    std::optional<double> Fraction;
    if (State.Duration && State.Duration->count() > 0)
        Fraction = double(State.Elapsed.count()) / double(State.Duration->count());
    if (State.ScanLimit > 0)
        Fraction = std::max(Fraction.value_or(0), double(State.Scans) / double(State.ScanLimit));
    if (Fraction)
        Fraction = std::clamp(*Fraction, 0.0, 1.0);
    return Fraction;
}

} // namespace

std::string ProgressText(const TProgressState& State, size_t Columns) {
    // The fields in the line's order, each with the rank at which it goes when the line is too
    // wide (0: never).
    std::vector<TProgressField> Fields;
    Fields.push_back({ElapsedText(State.Elapsed), 0});
    if (const std::optional<double> Fraction = Done(State))
        Fields.push_back({ProgressBar(*Fraction), 7, " "});
    Fields.push_back({std::to_string(State.Scans) + " scans", 0});
    Fields.push_back({std::to_string(static_cast<uint64_t>(State.ScansPerSecond + 0.5)) + "/s", 5});
    if (State.BytesWritten)
        Fields.push_back({SizeText(*State.BytesWritten, State.DecimalSeparator), 4});
    if (State.Part > 0) {
        Fields.push_back({"part " + std::to_string(State.Part), 6});
        Fields.push_back({State.PartName, 2, ": "});
    }
    Fields.push_back(
        {std::to_string(State.FailedReads) + " failed reads", State.FailedReads == 0 ? 3 : 0});
    if (State.Latest) {
        Fields.push_back({TimestampText(State.Latest->Timestamp), 1});
        Fields.push_back({VoltsText(0, State.Latest->Volts0, State.DecimalSeparator), 0});
        Fields.push_back({VoltsText(1, State.Latest->Volts1, State.DecimalSeparator), 0});
    }
    return JoinProgressFields(Fields, Columns);
}
