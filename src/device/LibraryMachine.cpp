/*
 * Finds the machine of a Windows DLL by checking, in order, the MZ start, the PE signature at the
 * offset stored at 0x3C, the DLL flag, and then the machine field. Any failed check gives NotADll.
 * LibraryMachineOfFile reads only as many bytes as the farthest accepted header needs, then passes
 * them to LibraryMachineOf.
 */
#include "device/LibraryMachine.h"

#include <fstream>
#include <vector>

namespace {

constexpr size_t NewHeaderOffsetAt = 0x3C;
constexpr size_t CoffHeaderBytes = 20;
constexpr uint16_t MachineX86 = 0x014C;
constexpr uint16_t MachineX64 = 0x8664;
constexpr uint16_t DllCharacteristic = 0x2000;
// Where the PE signature may lie: a header beyond this is no header a linker writes, and the
// file is not read further to look for it.
constexpr size_t MaxHeaderOffset = 64 * 1024;

// Fields are read little-endian, and the caller must make sure At + 1 lies within Bytes.
uint16_t U16(std::span<const uint8_t> Bytes, size_t At) {
    return uint16_t(Bytes[At] | Bytes[At + 1] << 8);
}

uint32_t U32(std::span<const uint8_t> Bytes, size_t At) {
    return uint32_t(U16(Bytes, At)) | uint32_t(U16(Bytes, At + 2)) << 16;
}

} // namespace

TLibraryMachine LibraryMachineOf(std::span<const uint8_t> Start) noexcept {
    if (Start.size() < NewHeaderOffsetAt + 4 || Start[0] != 'M' || Start[1] != 'Z')
        return TLibraryMachine::NotADll;
    const uint32_t Pe = U32(Start, NewHeaderOffsetAt);
    // Capping Pe keeps Pe + 24 from overflowing and bounds the file read. For example, Pe = 0x80
    // needs at least 0x98 bytes, the end of the characteristics field.
    if (Pe > MaxHeaderOffset || Start.size() < Pe + 4 + CoffHeaderBytes)
        return TLibraryMachine::NotADll;
    if (Start[Pe] != 'P' || Start[Pe + 1] != 'E' || Start[Pe + 2] != 0 || Start[Pe + 3] != 0)
        return TLibraryMachine::NotADll;
    const size_t Coff = Pe + 4;
    if (!(U16(Start, Coff + 18) & DllCharacteristic))
        return TLibraryMachine::NotADll;
    switch (U16(Start, Coff)) {
    case MachineX86:
        return TLibraryMachine::X86;
    case MachineX64:
        return TLibraryMachine::X64;
    default:
        return TLibraryMachine::OtherMachine;
    }
}

TLibraryMachine LibraryMachineOfFile(const std::filesystem::path& Path) noexcept {
    try {
        std::ifstream File(Path, std::ios::binary);
        // The buffer is exactly the largest header the checks accept. A shorter file, or one that
        // could not be opened, yields fewer bytes, and gcount shrinks Start to match.
        std::vector<uint8_t> Start(MaxHeaderOffset + 4 + CoffHeaderBytes);
        File.read(reinterpret_cast<char*>(Start.data()), std::streamsize(Start.size()));
        Start.resize(size_t(File.gcount()));
        return LibraryMachineOf(Start);
    } catch (...) {
        return TLibraryMachine::NotADll;
    }
}

const char* LibraryMachineName(TLibraryMachine Machine) noexcept {
    switch (Machine) {
    case TLibraryMachine::X86:
        return "x86";
    case TLibraryMachine::X64:
        return "x64";
    case TLibraryMachine::OtherMachine:
        return "another processor";
    case TLibraryMachine::NotADll:
        break;
    }
    return "not a DLL";
}
