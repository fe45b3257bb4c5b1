#pragma once

// Reads a log for a viewer on a thread of its own, so that neither the window nor a run waits
// for a file: it opens the log, loads it whole (the reader's rows are there to be drawn as each
// piece is joined), then, while asked to follow, reads what was appended every FollowPeriod, at
// a cost in proportion to the appended bytes. It reports from its thread through queued signals;
// the log itself may be asked anything from the window's thread at any time (TLogFile's threads
// rule).
//
// Nothing here ever makes the window's thread wait for a file. Only a regular file is opened (a
// FIFO's open waits for a writer, maybe for ever), and the loader never joins its thread: when
// it goes it cancels the read and leaves the thread to end by itself, which it does at the next
// piece of the file or as soon as whatever it waits for (a hung network mount) returns. The
// thread holds only what it shares with the loader, and reports nothing once the loader is gone.
//
// While following, the name is checked too: a log that another file replaced under its name (a
// rename over it) is reported, since the open file itself never shows it.

#include "logfile/LogFile.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class TLogLoader : public QObject {
    Q_OBJECT

  public:
    // Twice a second: new rows show within a second at half the work of drawing them four times.
    static constexpr std::chrono::milliseconds FollowPeriod{500};
    // A file written to this recently is taken as growing: the viewer follows it from the start.
    static constexpr std::chrono::seconds GrowingWithin{10};

    explicit TLogLoader(QString FileName, QObject* Parent = nullptr);
    // Starts the thread, once the signals are connected.
    void Start();
    // Cancels the read and lets the thread end by itself; never waits for it.
    ~TLogLoader() override;

    // The log once Opened was signalled; null before and when it could not be opened.
    std::shared_ptr<TLogFile> Log() const;
    // Stops the first load at the next piece; what was read stays.
    void Cancel();
    void SetFollowing(bool Following);
    bool Following() const;

  signals:
    // The log is open; Growing: its file was written to within GrowingWithin.
    void Opened(bool Growing);
    // Bytes of the file read and its size when the read began.
    void Progress(qulonglong Done, qulonglong Total, qulonglong Rows);
    void Loaded(bool Cancelled);
    // The log grew while followed.
    void Grew(qulonglong NewRows);
    // The log could not be opened or read; Opened says whether it was opened before. FirstLine:
    // the start of the file's first line where the file is no log, for the user to see what it
    // is; empty otherwise.
    void Failed(QString Message, bool WasOpened, QString FirstLine);

  private:
    struct TShared;
    static void Run(const std::shared_ptr<TShared>& Shared);

    std::shared_ptr<TShared> FShared;
    bool FStarted = false;
};
