#pragma once

// What machine a Windows library is built for, read from the file's own bytes: a 64-bit program
// can load only a 64-bit DLL, and a 32-bit one needs the 32-bit device host. Plain file reading,
// no system call of Windows: it answers the same on every system, and tests run anywhere.
//
// A DLL is a PE file: "MZ" at the start, at offset 0x3C the offset of the "PE\0\0" signature,
// followed by the COFF header, whose first field is the machine (0x014C x86, 0x8664 x64) and
// whose characteristics at offset 18 mark a DLL (IMAGE_FILE_DLL, 0x2000).

#include <cstdint>
#include <filesystem>
#include <span>

enum class TLibraryMachine {
    X86,
    X64,
    OtherMachine, // a DLL for another processor (ARM64, say)
    NotADll,      // missing, unreadable, not a PE file, or a program rather than a DLL
};

// The machine of the DLL whose first bytes are Start; Start may end anywhere, and a header that
// does not fit in it is NotADll.
TLibraryMachine LibraryMachineOf(std::span<const uint8_t> Start) noexcept;
// The same for the file Path.
TLibraryMachine LibraryMachineOfFile(const std::filesystem::path& Path) noexcept;
// "x86", "x64", "another processor", "not a DLL".
const char* LibraryMachineName(TLibraryMachine Machine) noexcept;
