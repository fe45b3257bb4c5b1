#pragma once

// What the process itself can tell a test about its files and itself, each system its own way:
// the open descriptors (POSIX) or handles (Windows) and threads it counts to see that nothing
// leaked, and where a file, a piece of code or the program itself is.

#include <cstdint>
#include <filesystem>
#include <string>

int CountOpenHandles();
int CountThreads();
// Whether a child process would inherit the handle (a descriptor without FD_CLOEXEC, a handle
// with HANDLE_FLAG_INHERIT).
bool HandleInherited(intptr_t Handle);
// Whether a file the program created has the rights any new file of the user gets: 0666 less
// the umask on POSIX, not read-only on Windows.
bool CreatedWithDefaultRights(const std::string& Name);
// Whether this process holds the file at Path open (Windows: whether any process does, which a
// test that opens nothing else there tells apart just as well).
bool OpenInThisProcess(const std::string& Path);
// The file of the executable or library that holds the code at Address.
std::string ModuleOf(const void* Address);
// The folder of the running test program.
std::filesystem::path ProgramFolder();
