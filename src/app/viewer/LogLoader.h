#pragma once

// Reads a log for a viewer on a thread of its own, so that neither the window nor a run waits
// for a file: it opens the log, loads it whole (the reader's rows are there to be drawn as each
// piece is joined), then, while asked to follow, reads what was appended every FollowPeriod, at
// a cost in proportion to the appended bytes. It reports from its thread through queued signals;
// the log itself may be asked anything from the window's thread at any time (TLogFile's threads
// rule).

#include "LogFile.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TLogLoader : public QObject {
    Q_OBJECT

  public:
    // Twice a second: new rows show within a second at half the work of drawing them four times.
    static constexpr std::chrono::milliseconds FollowPeriod{500};

    explicit TLogLoader(QString FileName, QObject* Parent = nullptr);
    // Starts the thread, once the signals are connected.
    void Start();
    // Cancels the read and waits for the thread: at most one piece of the file.
    ~TLogLoader() override;

    // The log once Opened was signalled; null before and when it could not be opened.
    std::shared_ptr<TLogFile> Log() const;
    // Stops the first load at the next piece; what was read stays.
    void Cancel();
    void SetFollowing(bool Following);
    bool Following() const { return FFollowing; }

  signals:
    void Opened();
    // Bytes of the file read and its size when the read began.
    void Progress(qulonglong Done, qulonglong Total, qulonglong Rows);
    void Loaded(bool Cancelled);
    // The log grew while followed.
    void Grew(qulonglong NewRows);
    // The log could not be opened or read; Opened says whether it was opened before.
    void Failed(QString Message, bool WasOpened);

  private:
    void Run(std::stop_token Stop);

    QString FFileName;
    mutable std::mutex FMutex;
    std::condition_variable_any FWake;
    std::shared_ptr<TLogFile> FLog;
    std::atomic<bool> FFollowing{true};
    std::atomic<bool> FCancelled{false};
    std::jthread FThread;
};
