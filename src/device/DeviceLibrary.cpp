#include "DeviceLibrary.h"

#include "Exceptions.h"
#include "SimulatedDevice.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* SimulatedSource = "built-in simulated device";
constexpr const char* FallbackNote = "the built-in simulated device serves instead.";

// dlopen reports a library it cannot find as "<name>: <text>: <strerror(ENOENT)>"; a missing
// dependency of a library that was found names the dependency instead, and is a real problem.
// strerror follows the same locale as the loader's message, so this holds in any language.
bool IsNotFound(const std::string& Error, const std::string& NameOrPath) {
    const std::string Suffix = std::string(": ") + std::strerror(ENOENT);
    return Error.starts_with(NameOrPath + ": ") && Error.ends_with(Suffix);
}

std::string LoadedPath(void* Handle, const std::string& NameOrPath) {
    link_map* Map = nullptr;
    if (dlinfo(Handle, RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name && *Map->l_name)
        return Map->l_name;
    return NameOrPath;
}

std::string JoinNames(const std::vector<const char*>& Names) {
    std::string Text;
    for (size_t I = 0; I < Names.size(); ++I) {
        if (I > 0)
            Text += I + 1 == Names.size() ? " and " : ", ";
        Text += Names[I];
    }
    return Text;
}

template <typename TFunction>
void Resolve(void* Handle, const char* Name, TFunction& Field, std::vector<const char*>& Missing) {
    // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
    Field = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    if (!Field)
        Missing.push_back(Name);
}

} // namespace

TDeviceLibrary::TDeviceLibrary(std::string Problem)
    : FTable(SimulatedLibrary()), FProblem(std::move(Problem)) {}

TDeviceLibrary::TDeviceLibrary(void* Handle, const TVordaxLibrary& Table, std::string Source)
    : FHandle(Handle), FTable(Table), FSource(std::move(Source)) {}

TDeviceLibrary::TDeviceLibrary(TDeviceLibrary&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, nullptr)), FTable(Other.FTable),
      FProblem(std::move(Other.FProblem)), FSource(std::move(Other.FSource)) {
    Other.ServeSimulator();
}

TDeviceLibrary& TDeviceLibrary::operator=(TDeviceLibrary&& Other) noexcept {
    if (this != &Other) {
        if (FHandle)
            dlclose(FHandle);
        FHandle = std::exchange(Other.FHandle, nullptr);
        FTable = Other.FTable;
        FProblem = std::move(Other.FProblem);
        FSource = std::move(Other.FSource);
        Other.ServeSimulator();
    }
    return *this;
}

void TDeviceLibrary::ServeSimulator() noexcept {
    FTable = SimulatedLibrary();
    FProblem.clear();
    FSource.clear();
}

const std::string& TDeviceLibrary::Source() const noexcept {
    static const std::string Simulated = SimulatedSource;
    return FHandle ? FSource : Simulated;
}

TDeviceLibrary::~TDeviceLibrary() {
    if (FHandle)
        dlclose(FHandle);
}

namespace {

// A library opened and checked, or why it cannot serve.
struct TOpened {
    void* Handle = nullptr;
    TVordaxLibrary Table{};
    std::string Path;
    bool NotFound = false;
    std::string Problem; // "The device library X cannot be loaded (...)" or "... lacks ..."
};

TOpened Open(const std::string& NameOrPath) {
    TOpened Opened;
    dlerror();
    Opened.Handle = dlopen(NameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Opened.Handle) {
        const char* Reason = dlerror();
        const std::string Error = Reason ? Reason : "unknown error";
        Opened.NotFound = IsNotFound(Error, NameOrPath);
        Opened.Problem = "The device library " + NameOrPath + " cannot be loaded (" + Error + ")";
        return Opened;
    }

    Opened.Path = LoadedPath(Opened.Handle, NameOrPath);
    TVordaxLibrary& Table = Opened.Table;
    std::vector<const char*> Missing;
    Resolve(Opened.Handle, "VORDAX_CloseDevice", Table.VORDAX_CloseDevice, Missing);
    Resolve(Opened.Handle, "GetDevices", Table.GetDevices, Missing);
    Resolve(Opened.Handle, "QueryDeviceInfo", Table.QueryDeviceInfo, Missing);
    Resolve(Opened.Handle, "VORDAX_ClearFIFO", Table.VORDAX_ClearFIFO, Missing);
    Resolve(Opened.Handle, "ADC_SetConfig", Table.ADC_SetConfig, Missing);
    Resolve(Opened.Handle, "ADC_BulkContinuousRingStart", Table.ADC_BulkContinuousRingStart,
            Missing);
    Resolve(Opened.Handle, "ADC_ReadData", Table.ADC_ReadData, Missing);
    Resolve(Opened.Handle, "ADC_BulkContinuousEnd", Table.ADC_BulkContinuousEnd, Missing);
    if (!Missing.empty()) {
        dlclose(Opened.Handle);
        Opened.Handle = nullptr;
        Opened.Problem = "The device library " + Opened.Path + " lacks the function" +
                         (Missing.size() > 1 ? "s " : " ") + JoinNames(Missing);
    }
    return Opened;
}

} // namespace

TDeviceLibrary LoadDeviceLibrary(const std::string& NameOrPath) {
    TOpened Opened = Open(NameOrPath);
    if (Opened.Handle)
        return TDeviceLibrary(Opened.Handle, Opened.Table, std::move(Opened.Path));
    if (Opened.NotFound)
        return TDeviceLibrary();
    return TDeviceLibrary(Opened.Problem + "; " + FallbackNote);
}

TDeviceLibrary LoadDeviceLibraryAt(const std::string& Path) {
    // A bare name would send the loader searching its path; the user named a file.
    const std::string File = Path.find('/') == std::string::npos ? "./" + Path : Path;
    TOpened Opened = Open(File);
    if (!Opened.Handle)
        throw Exception(Opened.Problem + ".");
    return TDeviceLibrary(Opened.Handle, Opened.Table, std::move(Opened.Path));
}
