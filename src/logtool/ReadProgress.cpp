/*
 * Builds a progress line for a read and draws it through TProgressLine. Nothing is drawn unless
 * the line is shown, FDelay has passed since construction, and 100 ms have passed since the last
 * draw. The destructor wipes what was drawn.
 */
#include "logtool/ReadProgress.h"

#include "logtool/NumberText.h"

TReadProgress::TReadProgress(std::string Name, bool Shown, std::chrono::milliseconds Delay,
                             std::function<void(std::string_view)> Err)
    : FName(std::move(Name)), FShown(Shown), FDelay(Delay),
      FLine(std::move(Err), TProgressLine::TWidth::Bytes),
      FStart(std::chrono::steady_clock::now()) {}

TReadProgress::~TReadProgress() {
    try {
        FLine.Wipe();
    } catch (...) {
        // A progress line left on the screen is no reason to fail.
    }
}

void TReadProgress::Update(const TLoadProgress& Progress) {
    if (!FShown)
        return;
    const auto Now = std::chrono::steady_clock::now();
    // Ten times a second is as often as anyone reads it.
    if (Now - FStart < FDelay || (FLine.Drawn() && Now - FDrawn < std::chrono::milliseconds(100)))
        return;
    FDrawn = Now;
    constexpr double MiB = 1024.0 * 1024.0;
    std::string Text = "Reading " + FName + ": ";
    // A total of 0 means the size is unknown, so only the MiB read is shown and there is no
    // division. With a total of 2097152 bytes and 524288 done, the line reads "25% (0.5 of 2 MiB),
    // ".
    if (Progress.BytesTotal > 0)
        Text += std::to_string(Progress.BytesDone * 100 / Progress.BytesTotal) + "% (" +
                Number(Progress.BytesDone / MiB, 4) + " of " +
                Number(Progress.BytesTotal / MiB, 4) + " MiB), ";
    else
        Text += Number(Progress.BytesDone / MiB, 4) + " MiB, ";
    Text += std::to_string(Progress.Rows) + " rows";
    FLine.Draw(Text);
}
