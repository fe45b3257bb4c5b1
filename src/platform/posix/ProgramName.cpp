#include "platform/ProgramName.h"

std::string ProgramNameFrom(const std::string& StartedAs) {
    const size_t Slash = StartedAs.rfind('/');
    return Slash == std::string::npos ? StartedAs : StartedAs.substr(Slash + 1);
}

std::string ManualReference(const std::string& ProgramName) {
    return "man " + ProgramName;
}
