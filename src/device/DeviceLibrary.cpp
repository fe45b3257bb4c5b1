/*
 * Opens a device library, resolves its eight functions into a TVordaxLibrary table, and turns the
 * outcome into a TDeviceLibrary that either holds the open handle or serves the simulated table.
 * Open does the work shared by the three loaders and reports whether the file was absent
 * (NotFound) or why it failed (Problem). The loaders differ only in how they handle a failure:
 * fall back with a message, fall back only when the library is absent, or always throw.
 */
#include "device/DeviceLibrary.h"

#include "core/Exceptions.h"
#include "device/SimulatedDevice.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* SimulatedSource = "built-in simulated device";
constexpr const char* FallbackNote = "the built-in simulated device serves instead.";

// Commas go between names and "and" before the last: {"A", "B", "C"} gives "A, B and C", two names
// give "A and B", and one name gives itself.
std::string JoinNames(const std::vector<const char*>& Names) {
    std::string Text;
    for (size_t I = 0; I < Names.size(); ++I) {
        if (I > 0)
            Text += I + 1 == Names.size() ? " and " : ", ";
        Text += Names[I];
    }
    return Text;
}

// ArgumentBytes: the size of the function's arguments, for the decorated names of 32-bit
// Windows libraries.
template <typename TFunction>
void Resolve(const TDynamicLibrary& Library, const char* Name, unsigned ArgumentBytes,
             TFunction& Field, std::vector<const char*>& Missing) {
    // A function that is not found leaves Field null and adds its name to Missing, so Open can
    // name every absent function in one message instead of stopping at the first.
    Field = reinterpret_cast<TFunction>(Library.Function(Name, ArgumentBytes));
    if (!Field)
        Missing.push_back(Name);
}

// Either slash counts, and the answer decides whether a name is the user's path, which messages
// then show as written.
bool HasFolder(const std::string& Name) {
    return Name.find_first_of("/\\") != std::string::npos;
}

// A library opened and checked, or why it cannot serve.
struct TOpened {
    TDynamicLibrary Library;
    TVordaxLibrary Table{};
    std::string Shown; // how messages and the About box name it
    bool NotFound = false;
    std::string Problem; // "The device library X cannot be loaded (...)" or "... lacks ..."
};

// Shown names the library as the user gave it; empty for one the system found by its name.
TOpened Open(const std::string& NameOrPath, const std::string& Shown) {
    TOpened Opened;
    if (!Opened.Library.Open(NameOrPath)) {
        Opened.NotFound = Opened.Library.NotFound();
        Opened.Problem = "The device library " + (Shown.empty() ? NameOrPath : Shown) +
                         " cannot be loaded (" + Opened.Library.Error() + ")";
        return Opened;
    }
    // A library the system found by its name is shown by the path it was loaded from; when that
    // path is empty, the name that was asked for stands in.
    Opened.Shown = Shown.empty() ? Opened.Library.LoadedPath() : Shown;
    if (Opened.Shown.empty())
        Opened.Shown = NameOrPath;
    TVordaxLibrary& Table = Opened.Table;
    std::vector<const char*> Missing;
    const TDynamicLibrary& Library = Opened.Library;
    // Each size is the sum of the arguments' bytes on a 32-bit target: ReadData's index and three
    // pointers at 4 bytes each, plus an 8-byte double, make 24.
    Resolve(Library, "VORDAX_CloseDevice", 4, Table.VORDAX_CloseDevice, Missing);
    Resolve(Library, "GetDevices", 0, Table.GetDevices, Missing);
    Resolve(Library, "QueryDeviceInfo", 24, Table.QueryDeviceInfo, Missing);
    Resolve(Library, "VORDAX_ClearFIFO", 8, Table.VORDAX_ClearFIFO, Missing);
    Resolve(Library, "ADC_SetConfig", 12, Table.ADC_SetConfig, Missing);
    Resolve(Library, "ADC_BulkContinuousRingStart", 12, Table.ADC_BulkContinuousRingStart, Missing);
    Resolve(Library, "ADC_ReadData", 24, Table.ADC_ReadData, Missing);
    Resolve(Library, "ADC_BulkContinuousEnd", 8, Table.ADC_BulkContinuousEnd, Missing);
    if (!Missing.empty()) {
        // Swapping in an empty handle makes IsOpen false, so every loader treats an incomplete
        // library as a failure that carries this Problem, while NotFound stays false.
        Opened.Library = TDynamicLibrary();
        Opened.Problem = "The device library " + Opened.Shown + " lacks the function" +
                         (Missing.size() > 1 ? "s " : " ") + JoinNames(Missing);
    }
    return Opened;
}

} // namespace

TDeviceLibrary::TDeviceLibrary(std::string Problem)
    : FTable(SimulatedLibrary()), FProblem(std::move(Problem)) {}

TDeviceLibrary::TDeviceLibrary(TDynamicLibrary Handle, const TVordaxLibrary& Table,
                               std::string Source)
    : FHandle(std::move(Handle)), FTable(Table), FSource(std::move(Source)) {}

// The moved-from object is reset to the simulator, so its table never points into a library whose
// handle it no longer holds.
TDeviceLibrary::TDeviceLibrary(TDeviceLibrary&& Other) noexcept
    : FHandle(std::move(Other.FHandle)), FTable(Other.FTable), FProblem(std::move(Other.FProblem)),
      FSource(std::move(Other.FSource)) {
    Other.ServeSimulator();
}

TDeviceLibrary& TDeviceLibrary::operator=(TDeviceLibrary&& Other) noexcept {
    if (this != &Other) {
        FHandle = std::move(Other.FHandle);
        FTable = Other.FTable;
        FProblem = std::move(Other.FProblem);
        FSource = std::move(Other.FSource);
        Other.ServeSimulator();
    }
    return *this;
}

void TDeviceLibrary::ServeSimulator() noexcept {
    FHandle = TDynamicLibrary();
    FTable = SimulatedLibrary();
    FProblem.clear();
    FSource.clear();
}

const std::string& TDeviceLibrary::Source() const noexcept {
    // The static string lets both branches return a reference that outlives the call.
    static const std::string Simulated = SimulatedSource;
    return FHandle.IsOpen() ? FSource : Simulated;
}

TDeviceLibrary::~TDeviceLibrary() = default;

std::string DefaultDeviceLibraryName() {
    return SharedLibraryFileName("VORDAX");
}

TDeviceLibrary LoadDeviceLibrary(const std::string& NameOrPath) {
    // A name with a folder is shown as the user wrote it. A bare name gets an empty Shown, so Open
    // shows the path the system found.
    TOpened Opened = Open(NameOrPath, HasFolder(NameOrPath) ? NameOrPath : std::string());
    if (Opened.Library.IsOpen())
        return TDeviceLibrary(std::move(Opened.Library), Opened.Table, std::move(Opened.Shown));
    if (Opened.NotFound)
        return TDeviceLibrary();
    return TDeviceLibrary(Opened.Problem + "; " + FallbackNote);
}

TDeviceLibrary LoadFoundDeviceLibrary(const std::string& NameOrPath) {
    TOpened Opened = Open(NameOrPath, HasFolder(NameOrPath) ? NameOrPath : std::string());
    if (Opened.Library.IsOpen())
        return TDeviceLibrary(std::move(Opened.Library), Opened.Table, std::move(Opened.Shown));
    if (Opened.NotFound)
        return TDeviceLibrary();
    throw Exception(Opened.Problem);
}

TDeviceLibrary LoadDeviceLibraryAt(const std::string& Path) {
    // A bare name would send the system searching; the user named a file in this folder.
    const std::string File = HasFolder(Path) ? Path : "./" + Path;
    // Path, not File, is passed as Shown: for "vordax.dll" the file "./vordax.dll" is opened, but
    // messages name "vordax.dll".
    TOpened Opened = Open(File, Path);
    // NotFound gives no fallback here, so a missing file throws like any other failure.
    if (!Opened.Library.IsOpen())
        throw Exception(Opened.Problem + ".");
    return TDeviceLibrary(std::move(Opened.Library), Opened.Table, std::move(Opened.Shown));
}
