#pragma once

// Telling a service manager how a long-running program is doing: systemd's notification socket
// (sd_notify) on Linux, for a unit of Type=notify with a watchdog; nothing on Windows or where the
// program was built without libsystemd. Started by hand, the program is not supervised and every
// call does nothing.

#include <chrono>
#include <optional>
#include <string>

class TServiceManager {
  public:
    TServiceManager();

    // Whether a service manager listens to this process.
    bool Supervised() const noexcept { return FSupervised; }
    // How often it must hear that the program is alive, when it watches it; half its limit, so
    // that a late tick does not count as a hang.
    std::optional<std::chrono::microseconds> AliveInterval() const noexcept { return FAlive; }

    // The program has started its work; Status says what it does (UTF-8, one line).
    void Ready(const std::string& Status) noexcept;
    void Status(const std::string& Status) noexcept;
    // The program is alive: for the watchdog.
    void Alive() noexcept;
    // The program is ending its work.
    void Stopping(const std::string& Status) noexcept;

    // The path of the credential Name that the service manager handed the program (systemd's
    // LoadCredential=NAME:PATH, a copy only this service can read), when it did. A secret a
    // service's own user may not read where it lies, root's password file, comes this way.
    std::optional<std::string> Credential(const std::string& Name) const;

  private:
    bool FSupervised = false;
    std::optional<std::chrono::microseconds> FAlive;
};
