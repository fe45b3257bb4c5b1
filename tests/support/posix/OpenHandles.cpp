/*
 * Answers the tests' questions about the current Linux process, mostly from /proc/self.
 * Descriptors and threads are counted as entries of fd and task, a descriptor is inherited when
 * FD_CLOEXEC is clear, and a file is open here when some fd link resolves to its canonical path.
 */
#include "support/OpenHandles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

int CountProcEntries(const char* What) {
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry :
         std::filesystem::directory_iterator(std::string("/proc/self/") + What))
        ++Count;
    return Count;
}

} // namespace

int CountOpenHandles() {
    return CountProcEntries("fd");
}

int CountThreads() {
    return CountProcEntries("task");
}

bool HandleInherited(intptr_t Handle) {
    return !(fcntl(int(Handle), F_GETFD) & FD_CLOEXEC);
}

bool CreatedWithDefaultRights(const std::string& Name) {
    // The umask can only be read by setting it, so it is set to 0 and restored at once. For
    // example, mask 022 expects mode 0644.
    const mode_t Mask = umask(0);
    umask(Mask);
    struct stat Info {};
    return stat(Name.c_str(), &Info) == 0 && (Info.st_mode & 0777) == (0666 & ~Mask);
}

bool OpenInThisProcess(const std::string& Path) {
    // The throwing overload of canonical is used, so a path that does not exist raises an
    // exception.
    const auto Wanted = std::filesystem::canonical(Path);
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code Error;
        // Links that vanish or cannot be read are skipped.
        const auto Target = std::filesystem::read_symlink(Entry.path(), Error);
        if (!Error && Target == Wanted)
            return true;
    }
    return false;
}

std::string ModuleOf(const void* Address) {
    Dl_info Info{};
    // Returns an empty string when the address lies in no loaded module or the module has no file
    // name.
    return dladdr(Address, &Info) && Info.dli_fname ? Info.dli_fname : "";
}

std::filesystem::path ProgramFolder() {
    // This link points at the running executable.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}
