#include "platform/ServiceManager.h"

// A Windows service talks to its manager through a service main of its own, which this program
// does not have: run from a console or the task scheduler, it is never supervised.

TServiceManager::TServiceManager() = default;

void TServiceManager::Ready(const std::string&) noexcept {}

void TServiceManager::Status(const std::string&) noexcept {}

void TServiceManager::Alive() noexcept {}

void TServiceManager::Stopping(const std::string&) noexcept {}

std::optional<std::string> TServiceManager::Credential(const std::string&) const {
    return std::nullopt;
}
