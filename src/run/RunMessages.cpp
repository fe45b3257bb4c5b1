#include "RunMessages.h"

#include "NumberFormat.h"
#include "Windows1252.h"

namespace {

std::string ErrorLine(uint32_t Status, const char* Function) {
    return "Error " + std::to_string(Status) + " from " + Function + ".";
}

} // namespace

std::string StartingLine() {
    return "Starting\u2026";
}

std::string StartedLine() {
    return "Started.";
}

std::string StoppingLine() {
    return "Stopping\u2026";
}

std::string StartFailureLine(const TStartResult& Started) {
    if (Started.Failure == TStartFailure::SetConfig)
        return ErrorLine(Started.Status, "ADC_SetConfig");
    // Reported under the older name of the ring start, the one users know from this line.
    return ErrorLine(Started.Status, "ADC_FullStartRing");
}

std::vector<std::string> EndLines(const TStopResult& Stopped) {
    std::vector<std::string> Lines;
    if (Stopped.Status != 0)
        Lines.push_back(ErrorLine(Stopped.Status, "ADC_BulkContinuousEnd"));
    else if (Stopped.IOStatus != 0)
        Lines.push_back("I/O error " + std::to_string(Stopped.IOStatus) + " occurred.");
    else
        Lines.push_back("Stopped.");
    if (Stopped.FailedReads == 1)
        Lines.push_back("1 read failed, with error " + std::to_string(Stopped.LastFailedStatus) +
                        ".");
    else if (Stopped.FailedReads > 1)
        Lines.push_back(std::to_string(Stopped.FailedReads) +
                        " reads failed, the last with error " +
                        std::to_string(Stopped.LastFailedStatus) + ".");
    return Lines;
}

std::string LoggedLine(uint32_t Timestamp) {
    return "Logged to " + std::to_string(Timestamp) + "\u00B5s.";
}

std::string TimestampText(uint32_t Timestamp) {
    return "Timestamp: " + std::to_string(Timestamp) + "\u00B5s";
}

std::string VoltsText(int Channel, double Volts, char DecimalSeparator) {
    return "ADC " + std::to_string(Channel) + ": " +
           Windows1252ToUtf8(FormatFixed3(Volts, DecimalSeparator)) + "V";
}
