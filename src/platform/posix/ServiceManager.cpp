/*
 * Reports the program's state to a systemd service manager when built with systemd support.
 * Readiness, status text, stopping and watchdog keep-alives go out through sd_notify, and
 * credentials are looked up as files in the folder the manager names. The constructor decides once
 * whether notifications and keep-alives are sent; without systemd support Notify drops everything.
 */
#include "platform/ServiceManager.h"

#include <cstdlib>
#include <unistd.h>
#if QUESTROVIA_WITH_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace {

// A status is one line of the notification's key=value list: a line end would start another key.
std::string OneLine(std::string Text) {
    for (char& C : Text)
        if (C == '\n' || C == '\r')
            C = ' ';
    return Text;
}

[[maybe_unused]] void Notify(const std::string& State) noexcept {
#if QUESTROVIA_WITH_SYSTEMD
    sd_notify(0, State.c_str());
#else
    (void)State;
#endif
}

} // namespace

TServiceManager::TServiceManager() {
#if QUESTROVIA_WITH_SYSTEMD
    // The program counts as supervised only when the manager passed a notification socket.
    FSupervised = std::getenv("NOTIFY_SOCKET") != nullptr;
    uint64_t Limit = 0;
    // The watchdog limit is in microseconds, and pinging at half of it leaves a margin: a 30 s
    // limit gives a 15 s interval.
    if (sd_watchdog_enabled(0, &Limit) > 0 && Limit > 0)
        FAlive = std::chrono::microseconds(Limit / 2);
#endif
}

void TServiceManager::Ready(const std::string& Status) noexcept {
    if (FSupervised)
        try {
            Notify("READY=1\nSTATUS=" + OneLine(Status));
        } catch (...) {
            // A notification that cannot be put together is one the manager does without.
        }
}

void TServiceManager::Status(const std::string& Status) noexcept {
    if (FSupervised)
        try {
            Notify("STATUS=" + OneLine(Status));
        } catch (...) {
        }
}

void TServiceManager::Alive() noexcept {
    // Sent whenever a watchdog interval was found, without the FSupervised check.
    if (FAlive)
        Notify("WATCHDOG=1");
}

void TServiceManager::Stopping(const std::string& Status) noexcept {
    if (FSupervised)
        try {
            Notify("STOPPING=1\nSTATUS=" + OneLine(Status));
        } catch (...) {
        }
}

std::optional<std::string> TServiceManager::Credential(const std::string& Name) const {
    const char* Folder = std::getenv("CREDENTIALS_DIRECTORY");
    // A name with a slash could reach outside the credentials folder, so such a name gives
    // nothing, and so does an empty one.
    if (!Folder || *Folder == '\0' || Name.empty() || Name.find('/') != std::string::npos)
        return std::nullopt;
    std::string Path = std::string(Folder) + "/" + Name;
    // Only existence is checked; the path is returned for the caller to read.
    if (access(Path.c_str(), F_OK) != 0)
        return std::nullopt;
    return Path;
}
