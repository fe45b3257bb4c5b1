#pragma once

// How a scripted library crashes when its script says so: as a faulty device library does, with
// the fault the system reports for a bad memory access (SIGSEGV on Linux, the exception
// 0xC0000005 on Windows), and no core file or error dialogue to wait for.

[[noreturn]] void CrashLikeAFaultyLibrary();
