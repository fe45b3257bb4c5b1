#include "platform/PipedChild.h"

#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <windows.h>

namespace {

using TTimePoint = TPipedChild::TTimePoint;

HANDLE HandleOf(intptr_t Value) {
    return reinterpret_cast<HANDLE>(Value);
}

void CloseOne(intptr_t& Handle) noexcept {
    if (Handle != -1)
        CloseHandle(HandleOf(Handle));
    Handle = -1;
}

// Milliseconds to wait until Until, rounded up so that a wait never ends before it.
DWORD MillisecondsUntil(TTimePoint Until) {
    using namespace std::chrono;
    if (Until == TTimePoint::max())
        return INFINITE;
    const auto Left = Until - steady_clock::now();
    if (Left <= steady_clock::duration::zero())
        return 0;
    const auto Milliseconds =
        duration_cast<milliseconds>(Left + milliseconds(1) - steady_clock::duration(1)).count();
    return Milliseconds >= INFINITE ? INFINITE - 1 : DWORD(Milliseconds);
}

// A name nobody can guess or has used: this process, a count, the moment.
std::wstring FreshPipeName() {
    static std::atomic<unsigned> Count{0};
    LARGE_INTEGER Moment{};
    QueryPerformanceCounter(&Moment);
    wchar_t Name[128];
    std::swprintf(Name, 128, L"\\\\.\\pipe\\questrovia-child-%lu-%u-%llx", GetCurrentProcessId(),
                  Count.fetch_add(1), static_cast<unsigned long long>(Moment.QuadPart));
    return Name;
}

// "NAME=value\0...\0\0" of exactly the variables asked for.
std::wstring EnvironmentBlock(const TChildEnvironment& Environment) {
    std::wstring Block;
    for (const std::string& Name : Environment.Inherited) {
        const std::wstring Wide = WideFrom1252(Name);
        const DWORD Length = GetEnvironmentVariableW(Wide.c_str(), nullptr, 0);
        if (Length == 0)
            continue;
        std::wstring Value(Length, L'\0');
        Value.resize(GetEnvironmentVariableW(Wide.c_str(), Value.data(), Length));
        Block += Wide + L'=' + Value;
        Block += L'\0';
    }
    for (const std::string& Entry : Environment.Set) {
        Block += WideFrom1252(Entry);
        Block += L'\0';
    }
    if (Block.empty())
        Block += L'\0';
    Block += L'\0';
    return Block;
}

// A copy of this program's standard error that the child may inherit, or the null device.
HANDLE InheritableErrorOutput() {
    const HANDLE Own = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE Copy = nullptr;
    if (Own && Own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), Own, GetCurrentProcess(), &Copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS))
        return Copy;
    SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inheritable,
                       OPEN_EXISTING, 0, nullptr);
}

// Handles closed whatever way Start leaves.
struct TStartHandles {
    HANDLE ChildEnd = INVALID_HANDLE_VALUE;
    HANDLE ErrorOutput = INVALID_HANDLE_VALUE;
    LPPROC_THREAD_ATTRIBUTE_LIST Attributes = nullptr;
    ~TStartHandles() {
        if (ChildEnd != INVALID_HANDLE_VALUE)
            CloseHandle(ChildEnd);
        if (ErrorOutput != INVALID_HANDLE_VALUE && ErrorOutput)
            CloseHandle(ErrorOutput);
        if (Attributes)
            DeleteProcThreadAttributeList(Attributes);
    }
};

} // namespace

TPipedChild::~TPipedChild() {
    if (FProcess != -1 && !FEnded) {
        Kill();
        WaitEnd(TTimePoint::max());
    }
    CloseAll();
    CloseOne(FProcess);
}

void TPipedChild::CloseAll() noexcept {
    CloseOne(FToChild);
    FFromChild = -1; // the same handle
    CloseOne(FIoEvent);
}

int TPipedChild::Start(const std::string& Program, const std::vector<std::string>& Arguments,
                       const TChildEnvironment& Environment) noexcept {
    if (FProcess != -1)
        return EBUSY;
    if (Program.find_first_of("/\\") == std::string::npos)
        return EINVAL;
    try {
        const std::wstring Name = FreshPipeName();
        // One instance, created first by this program (FILE_FLAG_FIRST_PIPE_INSTANCE), and the
        // user's default security: no other user can open it, and once the child's end below
        // is connected nobody else can.
        const HANDLE Own = CreateNamedPipeW(
            Name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
            65536, 0, nullptr);
        if (Own == INVALID_HANDLE_VALUE)
            return ErrnoFromWin32(GetLastError());
        FToChild = FFromChild = reinterpret_cast<intptr_t>(Own);
        const HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!Event) {
            const DWORD Error = GetLastError();
            CloseAll();
            return ErrnoFromWin32(Error);
        }
        FIoEvent = reinterpret_cast<intptr_t>(Event);

        TStartHandles Handles;
        SECURITY_ATTRIBUTES Inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handles.ChildEnd = CreateFileW(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &Inheritable,
                                       OPEN_EXISTING, 0, nullptr);
        if (Handles.ChildEnd == INVALID_HANDLE_VALUE) {
            const DWORD Error = GetLastError();
            CloseAll();
            return ErrnoFromWin32(Error);
        }
        Handles.ErrorOutput = InheritableErrorOutput();

        // Only these two handles pass to the child, whatever else is inheritable here.
        HANDLE Passed[2] = {Handles.ChildEnd, Handles.ErrorOutput};
        const DWORD PassedCount = Handles.ErrorOutput != INVALID_HANDLE_VALUE ? 2 : 1;
        SIZE_T ListBytes = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &ListBytes);
        std::vector<char> List(ListBytes);
        auto* Attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(List.data());
        if (!InitializeProcThreadAttributeList(Attributes, 1, 0, &ListBytes)) {
            const DWORD Error = GetLastError();
            CloseAll();
            return ErrnoFromWin32(Error);
        }
        Handles.Attributes = Attributes;
        if (!UpdateProcThreadAttribute(Attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, Passed,
                                       PassedCount * sizeof(HANDLE), nullptr, nullptr)) {
            const DWORD Error = GetLastError();
            CloseAll();
            return ErrnoFromWin32(Error);
        }

        STARTUPINFOEXW Startup{};
        Startup.StartupInfo.cb = sizeof Startup;
        Startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        Startup.StartupInfo.hStdInput = Handles.ChildEnd;
        Startup.StartupInfo.hStdOutput = Handles.ChildEnd;
        Startup.StartupInfo.hStdError =
            Handles.ErrorOutput != INVALID_HANDLE_VALUE ? Handles.ErrorOutput : nullptr;
        Startup.lpAttributeList = Attributes;

        const std::wstring Path = WideFrom1252(Program);
        std::wstring Line = CommandLineOf(Program, Arguments);
        std::wstring Block = EnvironmentBlock(Environment);
        // A console program started from the window would open a console of its own: none then.
        DWORD Flags =
            CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP;
        if (!GetConsoleWindow())
            Flags |= CREATE_NO_WINDOW;
        PROCESS_INFORMATION Process{};
        // The application name given: the system starts that file, and searches nowhere.
        if (!CreateProcessW(Path.c_str(), Line.data(), nullptr, nullptr, TRUE, Flags, Block.data(),
                            nullptr, &Startup.StartupInfo, &Process)) {
            const DWORD Error = GetLastError();
            CloseAll();
            return ErrnoFromWin32(Error);
        }
        CloseHandle(Process.hThread);
        FProcess = reinterpret_cast<intptr_t>(Process.hProcess);
        FEnded = FSignalled = false;
        FCode = 0;
        return 0;
    } catch (...) {
        CloseAll();
        return ENOMEM;
    }
}

namespace {

// One overlapped transfer of up to Count bytes: the bytes moved, 0 when the pipe has closed,
// -1 once Until has passed (the transfer is cancelled first).
long Transfer(HANDLE Pipe, HANDLE Event, bool Write, void* Bytes, DWORD Count, TTimePoint Until) {
    OVERLAPPED Overlapped{};
    Overlapped.hEvent = Event;
    ResetEvent(Event);
    DWORD Moved = 0;
    const BOOL Finished = Write ? WriteFile(Pipe, Bytes, Count, nullptr, &Overlapped)
                                : ReadFile(Pipe, Bytes, Count, nullptr, &Overlapped);
    if (!Finished && GetLastError() != ERROR_IO_PENDING)
        return 0;
    if (!Finished && WaitForSingleObject(Event, MillisecondsUntil(Until)) == WAIT_TIMEOUT) {
        CancelIoEx(Pipe, &Overlapped);
        // Waited for, even though cancelled: the system must be done with the buffer and the
        // OVERLAPPED before they go out of scope. What did move counts as gone.
        GetOverlappedResult(Pipe, &Overlapped, &Moved, TRUE);
        return -1;
    }
    if (!GetOverlappedResult(Pipe, &Overlapped, &Moved, TRUE))
        return 0;
    return long(Moved);
}

// The whole of Count bytes, in chunks a single ReadFile or WriteFile takes.
TPipedChild::TTransfer TransferAll(intptr_t Pipe, intptr_t Event, bool Write, char* Next,
                                   size_t Count, TTimePoint Until) {
    if (Pipe == -1)
        return TPipedChild::TTransfer::Closed;
    while (Count > 0) {
        const DWORD Chunk = Count > 1u << 20 ? 1u << 20 : DWORD(Count);
        const long Moved = Transfer(HandleOf(Pipe), HandleOf(Event), Write, Next, Chunk, Until);
        if (Moved < 0)
            return TPipedChild::TTransfer::TimedOut;
        if (Moved == 0)
            return TPipedChild::TTransfer::Closed;
        Next += Moved;
        Count -= size_t(Moved);
    }
    return TPipedChild::TTransfer::Done;
}

} // namespace

TPipedChild::TTransfer TPipedChild::Send(const void* Bytes, size_t Count,
                                         TTimePoint Until) noexcept {
    // WriteFile only reads the buffer; the one transfer loop takes it as bytes to move.
    return TransferAll(FToChild, FIoEvent, true, const_cast<char*>(static_cast<const char*>(Bytes)),
                       Count, Until);
}

TPipedChild::TTransfer TPipedChild::Receive(void* Bytes, size_t Count, TTimePoint Until) noexcept {
    return TransferAll(FFromChild, FIoEvent, false, static_cast<char*>(Bytes), Count, Until);
}

void TPipedChild::CloseInput() noexcept {
    // One duplex handle carries both ways: closing the sending side is a shutdown of the
    // writing half, which Windows' pipes do not have. Flushed, then closed whole; the child sees
    // its input end (and anything it still writes is lost).
    if (FToChild != -1)
        FlushFileBuffers(HandleOf(FToChild));
    CloseOne(FToChild);
    FFromChild = -1;
}

void TPipedChild::Kill() noexcept {
    std::lock_guard Lock(FMutex);
    if (FProcess == -1 || FEnded)
        return;
    TerminateProcess(HandleOf(FProcess), 1);
}

bool TPipedChild::WaitEnd(TTimePoint Until) noexcept {
    if (FProcess == -1)
        return false;
    if (WaitForSingleObject(HandleOf(FProcess), MillisecondsUntil(Until)) != WAIT_OBJECT_0)
        return false;
    std::lock_guard Lock(FMutex);
    DWORD Code = 0;
    FSignalled = !GetExitCodeProcess(HandleOf(FProcess), &Code);
    FCode = Code;
    FEnded = true;
    return true;
}

std::string TPipedChild::Ending() const {
    if (!FEnded)
        return "still running";
    if (FSignalled)
        return "ended unseen";
    // An exit code with the severity bits of an NTSTATUS error or warning is the exception that
    // ended the process (0xC0000005: an access violation).
    if (FCode >= 0x80000000ul) {
        char Text[32];
        std::snprintf(Text, sizeof Text, "exception 0x%08lX", FCode);
        return Text;
    }
    return "exit status " + std::to_string(FCode);
}

std::vector<std::string> EssentialEnvironmentNames() {
    return {"SystemRoot", "windir", "SystemDrive", "PATH", "TEMP", "TMP"};
}

std::vector<std::string> EnvironmentNamesStartingWith(const std::string& Prefix) {
    std::vector<std::string> Names;
    wchar_t* Block = GetEnvironmentStringsW();
    if (!Block)
        return Names;
    // Entries one after another, each ending with a zero, the block with an empty one; those
    // whose name begins with '=' are the shell's current folders, never a prefix of ours.
    for (const wchar_t* Entry = Block; *Entry; Entry += wcslen(Entry) + 1) {
        const std::string Text = Windows1252FromWide(Entry);
        const size_t Equals = Text.find('=', 1);
        if (Equals != std::string::npos && Text.compare(0, Prefix.size(), Prefix) == 0 &&
            Equals >= Prefix.size())
            Names.push_back(Text.substr(0, Equals));
    }
    FreeEnvironmentStringsW(Block);
    return Names;
}
