#include "recorder/LogParts.h"

#include "core/Exceptions.h"
#include "core/LogNaming.h"
#include "platform/FileRemoval.h"
#include "platform/FolderNames.h"
#include "platform/SystemError.h"
#include "recorder/FreeSpaceWatch.h"
#include "recorder/RecorderText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Where the number goes in Given: the length of what comes before it.
size_t NumberAt(const std::string& Given) {
    const size_t Folder = Given.find_last_of("/\\");
    const size_t Base = Folder == std::string::npos ? 0 : Folder + 1;
    const size_t Dot = Given.rfind('.');
    // A dot that starts the base name ("/logs/.csv") makes a hidden file, not an extension.
    return Dot == std::string::npos || Dot <= Base ? Given.size() : Dot;
}

// How many names a new part passes over before giving up: a folder that claims every name
// exists is not searched for ever.
constexpr uint32_t MaxPassedOver = 1000;

} // namespace

std::string NumberedPartName(const std::string& Given, uint32_t Number) {
    const size_t At = NumberAt(Given);
    char Digits[16];
    std::snprintf(Digits, sizeof Digits, "_%04u", Number);
    return Given.substr(0, At) + Digits + Given.substr(At);
}

std::optional<uint32_t> PartNumberOf(const std::string& Given, const std::string& BaseName) {
    const size_t Folder = Given.find_last_of("/\\");
    const size_t Base = Folder == std::string::npos ? 0 : Folder + 1;
    const size_t At = NumberAt(Given);
    const std::string Before = Given.substr(Base, At - Base) + "_";
    const std::string After = Given.substr(At);
    if (BaseName.size() < Before.size() + 4 + After.size() || !BaseName.starts_with(Before) ||
        !BaseName.ends_with(After))
        return std::nullopt;
    const std::string Digits =
        BaseName.substr(Before.size(), BaseName.size() - Before.size() - After.size());
    // Four digits with leading zeros, or more without: as "%04u" writes them.
    if (Digits.size() > 10 || (Digits.size() > 4 && Digits[0] == '0'))
        return std::nullopt;
    uint64_t Number = 0;
    for (const char C : Digits) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Number = Number * 10 + uint64_t(C - '0');
    }
    if (Number > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<uint32_t>(Number);
}

TLogParts::TLogParts(TLogPartsSettings Settings, std::function<std::tm()> LocalNow, TSay Say,
                     TSay Error)
    : FSettings(std::move(Settings)), FLocalNow(std::move(LocalNow)), FSay(std::move(Say)),
      FError(std::move(Error)) {}

std::unique_ptr<TLogStream> TLogParts::Open() {
    std::unique_ptr<TLogStream> Stream =
        FSettings.Output ? OpenNumbered() : CreateTimestampedLog(FLocalNow());
    ++FCount;
    return Stream;
}

uint32_t TLogParts::FirstFreeNumber() const {
    std::vector<std::string> Names;
    // A folder that cannot be listed cannot be written either: the creation says why.
    if (FolderNames(FolderOf(*FSettings.Output), Names) != 0)
        return 1;
    uint32_t Highest = 0;
    for (const std::string& Name : Names)
        if (const std::optional<uint32_t> Number = PartNumberOf(*FSettings.Output, Name))
            Highest = std::max(Highest, *Number);
    return Highest == 0xFFFFFFFFu ? Highest : Highest + 1;
}

std::unique_ptr<TLogStream> TLogParts::OpenNumbered() {
    const std::string& Given = *FSettings.Output;
    if (FNextNumber == 0) {
        // Parts of an earlier recording under this name stay as they are, whatever --force says:
        // this one carries on after them.
        FNextNumber = FirstFreeNumber();
        if (FNextNumber > 1)
            FSay(NumberedPartName(Given, FNextNumber - 1) +
                 " is there already: this recording's parts start at " +
                 NumberedPartName(Given, FNextNumber) + ".");
    }
    const uint32_t First = FNextNumber;
    for (;;) {
        const std::string Name = NumberedPartName(Given, FNextNumber);
        try {
            // Created in one step that fails if the name exists, so nothing is ever replaced.
            auto Stream = std::make_unique<TLogStream>(Name, LogStreamMode::NewLog);
            ++FNextNumber;
            if (Name != NumberedPartName(Given, First)) {
                const std::string Passed = NumberedPartName(Given, First);
                const bool Several = FNextNumber - First > 2;
                FSay("Passed over " + Passed +
                     (Several
                          ? " to " + NumberedPartName(Given, FNextNumber - 2) + ", files that are"
                          : ", a file that is") +
                     " not this recording's: part " + std::to_string(FCount + 1) + " is " + Name +
                     ".");
            }
            return Stream;
        } catch (const EFCreateError& Failure) {
            if (Failure.SystemError() != EEXIST || FNextNumber - First + 1 >= MaxPassedOver)
                throw;
            ++FNextNumber;
        }
    }
}

std::unique_ptr<TLogStream> TLogParts::OpenFirst() {
    return Open();
}

std::unique_ptr<TLogStream> TLogParts::OpenNext() {
    try {
        return Open();
    } catch (const EStreamError& Failure) {
        FError(Describe(Failure) + "; the rows go on into the current part");
    } catch (const Exception& Failure) {
        FError(Failure.Message() + "; the rows go on into the current part");
    }
    return nullptr;
}

void TLogParts::Finished(const TFinishedPart& Part) {
    std::string Line = "Closed " + Part.FileName + " (" + Rows(Part.Rows) + ")";
    // Parts end in the order they began: the one after this is the next by number.
    if (!Part.Next.empty())
        Line += "; writing part " + std::to_string(FFinishedCount + 2) + ", " + Part.Next;
    FSay(Line + ".");
    FFinished.push_back(Part.FileName);
    ++FFinishedCount;
    if (FSettings.OnClose)
        StartCommand(Part.FileName);
    RemoveOldParts();
}

void TLogParts::StartCommand(const std::string& Part) {
    TCommand Command{Part, {}};
    if (const int Code = Command.Child.Start(*FSettings.OnClose, {Part})) {
        FError("--on-close: cannot run " + *FSettings.OnClose + " for " + Part + ": " +
               SystemErrorText(Code));
        return;
    }
    FCommands.push_back(std::move(Command));
}

void TLogParts::Poll() {
    const auto Ended = std::remove_if(FCommands.begin(), FCommands.end(), [&](TCommand& Command) {
        if (Command.Child.Running())
            return false;
        if (!Command.Child.Succeeded())
            FError("--on-close: " + *FSettings.OnClose + " " + Command.Part +
                   " failed: " + Command.Child.Outcome());
        return true;
    });
    FCommands.erase(Ended, FCommands.end());
    RemoveOldParts();
}

bool TLogParts::CommandsRunning() {
    Poll();
    return !FCommands.empty();
}

bool TLogParts::CommandRunningFor(const std::string& Part) const {
    return std::any_of(FCommands.begin(), FCommands.end(),
                       [&](const TCommand& Command) { return Command.Part == Part; });
}

void TLogParts::RemoveOldParts() {
    if (FSettings.Keep == 0)
        return;
    // The current part counts among those kept, once the recording has one.
    const size_t KeptFinished = FSettings.Keep - (FCount > FFinishedCount ? 1 : 0);
    while (FFinished.size() > KeptFinished) {
        const std::string& Oldest = FFinished.front();
        // Its command may still be reading it (an upload): it goes once that has ended.
        if (CommandRunningFor(Oldest))
            return;
        if (const int Code = RemoveFile(Oldest); Code != 0 && Code != ENOENT)
            FError("--keep: cannot remove " + Oldest + ": " + SystemErrorText(Code));
        else
            FSay("Removed " + Oldest + " (--keep " + std::to_string(FSettings.Keep) + ").");
        FFinished.pop_front();
    }
}
