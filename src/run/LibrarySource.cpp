#include "run/LibrarySource.h"

#include "core/Exceptions.h"
#include "device/LibraryMachine.h"
#include "platform/PipedChild.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The library's own settings, where it reads any from the environment, are given to the program
// under this prefix; the host passes nothing else on beyond what any program needs.
constexpr const char* PassedOnPrefix = "QUESTROVIA_";

// The build puts the host in the package's library folder; this is that folder as seen from the
// program's own (QUESTROVIA_DEVICE_LIBRARY_FROM_BIN in cmake/QuestroviaProgram.cmake).
#ifndef QUESTROVIA_HOST_FROM_PROGRAM
#define QUESTROVIA_HOST_FROM_PROGRAM "."
#endif

constexpr uint32_t ProgramBits = sizeof(void*) * 8;

bool IsFile(const fs::path& Path) {
    std::error_code Error;
    return fs::is_regular_file(Path, Error);
}

// "" for a library of this program's machine; "x86" or "x64" for the other one. A file that is
// no DLL at all (any library on Linux) is this program's to load as always.
std::string ForeignMachine(const std::string& File) {
    const TLibraryMachine Machine = LibraryMachineOfFile(File);
    if (Machine == TLibraryMachine::OtherMachine)
        throw Exception("The device library " + File +
                        " is built for another processor; neither questrovia-device-host can load "
                        "it.");
    if (Machine == TLibraryMachine::X86 && ProgramBits != 32)
        return "x86";
    if (Machine == TLibraryMachine::X64 && ProgramBits != 64)
        return "x64";
    return {};
}

// The file a library asked for by name would come from where the system would look first: the
// program's own folder (on Windows the first place searched). Elsewhere it is found by loading.
std::optional<std::string> BesideProgram(const std::string& ProgramPath) {
    if (ProgramPath.empty())
        return std::nullopt;
    const fs::path File = fs::path(ProgramPath).parent_path() / DefaultDeviceLibraryName();
    if (!IsFile(File))
        return std::nullopt;
    return File.string();
}

std::vector<std::string> PassedOnEnvironment() {
    std::vector<std::string> Entries;
    for (const std::string& Name : EnvironmentNamesStartingWith(PassedOnPrefix))
        if (const char* Value = std::getenv(Name.c_str()))
            Entries.push_back(Name + "=" + Value);
    return Entries;
}

TDeviceLibrary LoadFound(const std::string& RefusalNote) {
    try {
        return LoadFoundDeviceLibrary();
    } catch (const Exception& Failure) {
        throw Exception(Failure.Message() + RefusalNote);
    }
}

} // namespace

std::string DeviceHostBeside(const std::string& ProgramPath, const std::string& Machine) {
    if (ProgramPath.empty())
        return {};
    const fs::path Program(ProgramPath);
    // The programs and the host carry the same extension (".exe" on Windows, none on Linux).
    const std::string Name = "questrovia-device-host" + (Machine.empty() ? "" : "-" + Machine) +
                             Program.extension().string();
    const fs::path Folder = Program.parent_path();
    for (const fs::path& Candidate :
         {Folder / Name, (Folder / QUESTROVIA_HOST_FROM_PROGRAM / Name).lexically_normal()})
        if (IsFile(Candidate))
            return Candidate.string();
    return {};
}

TLibrarySource::TLibrarySource(const TLibraryRequest& Request) {
    if (Request.Simulated)
        return;
    // A DLL of the other machine cannot be loaded here to be checked: its host checks it.
    std::optional<std::string> File =
        Request.Path ? Request.Path : BesideProgram(Request.ProgramPath);
    const std::string Foreign = File ? ForeignMachine(*File) : std::string();
    std::string Shown;
    if (Foreign.empty()) {
        if (Request.Path)
            FInProcess = LoadDeviceLibraryAt(*Request.Path);
        else if (Request.RefuseUnusable)
            FInProcess = LoadFound(Request.RefusalNote);
        else
            FInProcess = LoadDeviceLibrary();
        if (FInProcess.IsSimulated() || Request.InProcess)
            return;
        File = FInProcess.Source();
        Shown = FInProcess.Source();
    }

    THostedOptions Options;
    Options.HostPath = DeviceHostBeside(Request.ProgramPath, Foreign);
    if (Options.HostPath.empty())
        throw Exception("The device host questrovia-device-host" +
                        (Foreign.empty() ? std::string() : "-" + Foreign) +
                        " is not installed beside the program" +
                        (Foreign.empty()
                             ? "; --library-in-process loads the device library into "
                               "the program instead."
                             : "; it serves the " + Foreign + " library " + *File + "."));
    // By its full path: the host takes it as the one file to load, never searching for it.
    Options.LibraryPath = fs::absolute(*File).lexically_normal().string();
    Options.CallTimeout = Request.CallTimeout;
    Options.Environment = PassedOnEnvironment();
    Options.Environment.insert(Options.Environment.end(), Request.Environment.begin(),
                               Request.Environment.end());
    // The library is the host's from here on; this program holds none of it.
    FInProcess = TDeviceLibrary();
    FHosted = std::make_unique<THostedLibrary>(Options);
    FHostOptions = std::move(Options);
    FHostedTable = &FHosted->Table();
    FShown = Shown.empty() ? FHosted->Source() : Shown;
}

TLibrarySource::~TLibrarySource() = default;

const TVordaxLibrary& TLibrarySource::Table() const noexcept {
    return FHostedTable ? *FHostedTable : FInProcess.Table();
}

const std::string& TLibrarySource::Source() const noexcept {
    return FHostOptions ? FShown : FInProcess.Source();
}

std::optional<THostCrash> TLibrarySource::Crash() const {
    if (!FHostOptions)
        return std::nullopt;
    if (!FHosted)
        return THostCrash{"", "the device host could not be started again"};
    return FHosted->Crash();
}

void TLibrarySource::End() noexcept {
    if (FHosted)
        FHosted->End();
}

void TLibrarySource::Renew() {
    if (!FHostOptions || (FHosted && !FHosted->Crash()))
        return;
    // One hosted library at a time: the lost one goes first.
    FHosted.reset();
    FHosted = std::make_unique<THostedLibrary>(*FHostOptions);
}
