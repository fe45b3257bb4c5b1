#include "LogParts.h"

#include "Exceptions.h"
#include "FileRemoval.h"
#include "LogNaming.h"
#include "RecorderText.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

std::string NumberedPartName(const std::string& Given, uint32_t Number) {
    const size_t Folder = Given.find_last_of("/\\");
    const size_t Base = Folder == std::string::npos ? 0 : Folder + 1;
    size_t Dot = Given.rfind('.');
    // A dot that starts the base name ("/logs/.csv") makes a hidden file, not an extension.
    if (Dot == std::string::npos || Dot <= Base)
        Dot = Given.size();
    char Digits[16];
    std::snprintf(Digits, sizeof Digits, "_%04u", Number);
    return Given.substr(0, Dot) + Digits + Given.substr(Dot);
}

TLogParts::TLogParts(TLogPartsSettings Settings, std::function<std::tm()> LocalNow, TSay Say,
                     TSay Error)
    : FSettings(std::move(Settings)), FLocalNow(std::move(LocalNow)), FSay(std::move(Say)),
      FError(std::move(Error)) {}

std::unique_ptr<TLogStream> TLogParts::Open() {
    std::unique_ptr<TLogStream> Stream;
    if (FSettings.Output)
        // Without --force each part must be new, as the one file of an unsplit log must be.
        Stream = std::make_unique<TLogStream>(NumberedPartName(*FSettings.Output, FCount + 1),
                                              FSettings.Force ? 0x3042 : 0x1042);
    else
        Stream = CreateTimestampedLog(FLocalNow());
    ++FCount;
    return Stream;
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

void TLogParts::Finished(const TFinishedPart& Part, const std::string& Current) {
    std::string Line = "Closed " + Part.FileName + " (" + Rows(Part.Rows) + ")";
    if (!Current.empty())
        Line += "; writing part " + std::to_string(FCount) + ", " + Current;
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
