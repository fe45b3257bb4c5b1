#include "platform/DynamicLibrary.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <utility>

namespace {

// dlopen reports a library it cannot find as "<name>: <text>: <strerror(ENOENT)>"; a missing
// dependency of a library that was found names the dependency instead, and is a real problem.
// strerror follows the same locale as the loader's message, so this holds in any language.
bool IsNotFound(const std::string& Error, const std::string& NameOrPath) {
    const std::string Suffix = std::string(": ") + std::strerror(ENOENT);
    return Error.starts_with(NameOrPath + ": ") && Error.ends_with(Suffix);
}

} // namespace

std::string SharedLibraryFileName(const std::string& Stem) {
    return "lib" + Stem + ".so";
}

void TDynamicLibrary::Close() noexcept {
    if (FHandle)
        dlclose(FHandle);
    FHandle = nullptr;
}

bool TDynamicLibrary::Open(const std::string& NameOrPath) {
    Close();
    FError.clear();
    FNotFound = false;
    dlerror();
    FHandle = dlopen(NameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle)
        return true;
    const char* Reason = dlerror();
    FError = Reason ? Reason : "unknown error";
    FNotFound = IsNotFound(FError, NameOrPath);
    return false;
}

std::string TDynamicLibrary::LoadedPath() const {
    link_map* Map = nullptr;
    if (!FHandle || dlinfo(FHandle, RTLD_DI_LINKMAP, &Map) != 0 || !Map || !Map->l_name ||
        !*Map->l_name)
        return {};
    // The loader keeps the path as it put it together ("/usr/bin/../lib/questrovia/...").
    std::error_code Ignored;
    return std::filesystem::absolute(Map->l_name, Ignored).lexically_normal().string();
}

void* TDynamicLibrary::Function(const char* Name, unsigned) const {
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    return FHandle ? dlsym(FHandle, Name) : nullptr;
}
