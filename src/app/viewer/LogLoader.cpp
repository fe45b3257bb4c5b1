#include "LogLoader.h"

#include "Exceptions.h"

#include <QElapsedTimer>
#include <QFile>

TLogLoader::TLogLoader(QString FileName, QObject* Parent)
    : QObject(Parent), FFileName(std::move(FileName)) {}

void TLogLoader::Start() {
    if (!FThread.joinable())
        FThread = std::jthread([this](std::stop_token Stop) { Run(Stop); });
}

TLogLoader::~TLogLoader() {
    FThread.request_stop();
    if (const auto Log = this->Log())
        Log->Cancel();
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

std::shared_ptr<TLogFile> TLogLoader::Log() const {
    const std::lock_guard Lock(FMutex);
    return FLog;
}

void TLogLoader::Cancel() {
    FCancelled = true;
    if (const auto Log = this->Log())
        Log->Cancel();
}

void TLogLoader::SetFollowing(bool Following) {
    FFollowing = Following;
    FWake.notify_all();
}

void TLogLoader::Run(std::stop_token Stop) {
    bool Opened = false;
    try {
        TLoadOptions Options;
        // The window's own thread and a run keep a core: the reader takes the others.
        const unsigned Cores = std::thread::hardware_concurrency();
        Options.Threads = Cores > 2 ? Cores - 1 : 1;
        QElapsedTimer SinceProgress;
        SinceProgress.start();
        Options.OnProgress = [this, &SinceProgress](const TLoadProgress& Progress) {
            // A few reports a second are enough for a progress bar and the progressive picture.
            if (SinceProgress.elapsed() < 50)
                return;
            SinceProgress.restart();
            emit this->Progress(Progress.BytesDone, Progress.BytesTotal, Progress.Rows);
        };
        auto Log = std::make_shared<TLogFile>(QFile::encodeName(FFileName).toStdString(), Options);
        {
            const std::lock_guard Lock(FMutex);
            FLog = Log;
        }
        Opened = true;
        emit this->Opened();
        if (Stop.stop_requested())
            return;
        const TReadOutcome First = Log->Load();
        emit Loaded(First.Cancelled || FCancelled);
        if (First.Cancelled || FCancelled)
            return;
        std::mutex WaitMutex;
        std::unique_lock Lock(WaitMutex);
        while (!Stop.stop_requested()) {
            FWake.wait_for(Lock, Stop, FollowPeriod, [] { return false; });
            if (Stop.stop_requested())
                break;
            if (!FFollowing)
                continue;
            const TReadOutcome Outcome = Log->Refresh();
            if (Outcome.NewRows > 0)
                emit Grew(Outcome.NewRows);
        }
    } catch (const Exception& Error) {
        emit Failed(QString::fromStdString(Error.Message()), Opened);
    } catch (const std::exception& Error) {
        emit Failed(QString::fromLocal8Bit(Error.what()), Opened);
    }
}
