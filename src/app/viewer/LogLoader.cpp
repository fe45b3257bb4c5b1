/*
 * Does the loader's work on a detached thread that shares only TShared with the QObject. Run opens
 * the file and emits Opened, loads it whole and emits Loaded, then polls for appended rows until a
 * stop is requested. Every signal goes through Report, which checks Owner under OwnerMutex. The
 * destructor clears Owner first, then requests a stop, cancels the log and wakes the thread. Any
 * exception ends Run with a single Failed signal.
 */
#include "app/viewer/LogLoader.h"

#include "core/Exceptions.h"
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

struct TLogLoader::TShared {
    explicit TShared(TLogLoader* Loader, QString Name) : FileName(std::move(Name)), Owner(Loader) {}

    const QString FileName;
    // Stop ends the follow wait when the loader goes. Following and Cancelled are set from the
    // window's thread and read by the worker.
    std::stop_source Stop;
    std::condition_variable_any Wake;
    std::atomic<bool> Following{true};
    std::atomic<bool> Cancelled{false};

    // Guards only the Log pointer, which the worker sets once and the window's thread reads
    // through Log().
    mutable std::mutex LogMutex;
    std::shared_ptr<TLogFile> Log;

    // The loader while it lives. The thread reports only while holding OwnerMutex and finding
    // Owner set; the loader clears it under the mutex before it goes, waiting at most for one
    // queued signal to be posted, never for the file.
    std::mutex OwnerMutex;
    TLogLoader* Owner;

    template <class TEmit> void Report(TEmit&& Emit) {
        const std::lock_guard Lock(OwnerMutex);
        if (Owner)
            Emit(*Owner);
    }
};

namespace {

// The start of a file's first line, to show what the reader refused; printable characters only.
QString FirstLineOf(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return QString();
    // At most 120 bytes are read, so even a huge binary file costs little. The line is cut at its
    // first newline, and a trailing carriage return is dropped.
    QByteArray Line = File.read(120);
    if (const qsizetype End = Line.indexOf('\n'); End >= 0)
        Line.truncate(End);
    if (Line.endsWith('\r'))
        Line.chop(1);
    QString Text = QString::fromLatin1(Line);
    for (QChar& C : Text)
        if (!C.isPrint())
            C = QChar(0xB7);
    return Text;
}

std::string KindText(TFileKind Kind) {
    return Kind == TFileKind::Directory ? "a folder" : "a FIFO, a socket or a device";
}

} // namespace

TLogLoader::TLogLoader(QString FileName, QObject* Parent)
    : QObject(Parent), FShared(std::make_shared<TShared>(this, std::move(FileName))) {}

void TLogLoader::Start() {
    if (FStarted)
        return;
    FStarted = true;
    // The thread holds its own copy of the shared_ptr, so TShared outlives the loader for as long
    // as the thread runs.
    std::thread([Shared = FShared] { Run(Shared); }).detach();
}

TLogLoader::~TLogLoader() {
    {
        const std::lock_guard Lock(FShared->OwnerMutex);
        // Owner is cleared before the stop is requested, so no signal reaches the loader after
        // this point.
        FShared->Owner = nullptr;
    }
    FShared->Stop.request_stop();
    if (const auto Log = this->Log())
        Log->Cancel();
    FShared->Wake.notify_all();
}

std::shared_ptr<TLogFile> TLogLoader::Log() const {
    const std::lock_guard Lock(FShared->LogMutex);
    return FShared->Log;
}

void TLogLoader::Cancel() {
    FShared->Cancelled = true;
    if (const auto Log = this->Log())
        Log->Cancel();
}

void TLogLoader::SetFollowing(bool Following) {
    FShared->Following = Following;
    FShared->Wake.notify_all();
}

bool TLogLoader::Following() const {
    return FShared->Following;
}

void TLogLoader::Run(const std::shared_ptr<TShared>& Shared) {
    const std::stop_token Stop = Shared->Stop.get_token();
    const std::string Name = QFile::encodeName(Shared->FileName).toStdString();
    bool Opened = false;
    QString FirstLine;
    try {
        // Looked at before it is opened: only a regular file opens without waiting for anyone.
        TFileIdentity Identity;
        // The file is refused only when the lookup succeeds and shows a kind other than a regular
        // file; if the lookup fails, the open goes ahead.
        if (FileIdentityOf(Name, Identity) == 0 && Identity.Kind != TFileKind::Regular)
            throw ELogReadError("Cannot open " + Name + ": it is " + KindText(Identity.Kind) +
                                "; the viewer reads log files only");
        TLoadOptions Options;
        // The window's own thread and a run keep a core: the reader takes the others.
        const unsigned Cores = std::thread::hardware_concurrency();
        // With 8 cores the reader gets 7 threads; with 2 or fewer it gets one.
        Options.Threads = Cores > 2 ? Cores - 1 : 1;
        QElapsedTimer SinceProgress;
        SinceProgress.start();
        Options.OnProgress = [&Shared, &SinceProgress](const TLoadProgress& Progress) {
            // A few reports a second are enough for a progress bar and the progressive picture.
            if (SinceProgress.elapsed() < 50)
                return;
            SinceProgress.restart();
            Shared->Report([&](TLogLoader& Loader) {
                emit Loader.Progress(Progress.BytesDone, Progress.BytesTotal, Progress.Rows);
            });
        };
        std::shared_ptr<TLogFile> Log;
        try {
            Log = std::make_shared<TLogFile>(Name, Options);
        } catch (const ELogFormatError&) {
            // The first line is read only on a format error, so that Failed can show what the file
            // holds; the error then goes on to the outer handlers.
            FirstLine = FirstLineOf(Shared->FileName);
            throw;
        }
        // The file now open is the one the name leads to; a file given that name later is not.
        const bool Known = FileIdentityOf(Name, Identity) == 0;
        {
            const std::lock_guard Lock(Shared->LogMutex);
            Shared->Log = Log;
        }
        Opened = true;
        const QFileInfo Info(Shared->FileName);
        // Compares the file's modification time with now: a file written 3 s ago is within
        // GrowingWithin's 10 s, so Growing is true.
        const bool Growing =
            Info.lastModified().msecsTo(QDateTime::currentDateTime()) <
            std::chrono::duration_cast<std::chrono::milliseconds>(GrowingWithin).count();
        Shared->Report([&](TLogLoader& Loader) { emit Loader.Opened(Growing); });
        if (Stop.stop_requested())
            return;
        const TReadOutcome First = Log->Load();
        // Cancel may have been called before the log existed, when it could only set the shared
        // flag, so that flag counts as well as the read's own outcome.
        const bool Cancelled = First.Cancelled || Shared->Cancelled;
        Shared->Report([&](TLogLoader& Loader) { emit Loader.Loaded(Cancelled); });
        if (Cancelled)
            return;
        std::mutex WaitMutex;
        std::unique_lock Lock(WaitMutex);
        while (!Stop.stop_requested()) {
            // The predicate never holds, so each pass waits the full FollowPeriod unless a stop is
            // requested.
            Shared->Wake.wait_for(Lock, Stop, FollowPeriod, [] { return false; });
            if (Stop.stop_requested())
                break;
            if (!Shared->Following)
                continue;
            if (Known) {
                TFileIdentity Now;
                const int Code = FileIdentityOf(Name, Now);
                // ENOENT ends following with a Failed that still reports the log as opened; any
                // other lookup error is ignored and the refresh goes ahead.
                if (Code == ENOENT)
                    throw ELogReadError(Name + " was moved away or deleted while open: the rows " +
                                        "read before are shown, and nothing more is followed");
                if (Code == 0 && !Now.SameFile(Identity))
                    throw ELogReadError(Name + " was replaced by another file (renamed or " +
                                        "moved over it) while open: the rows read before are " +
                                        "shown; open it again to see the new file");
            }
            // Refresh reads only what was appended since the last read, and no Grew is sent when
            // nothing new came.
            const TReadOutcome Outcome = Log->Refresh();
            if (Outcome.NewRows > 0)
                Shared->Report([&](TLogLoader& Loader) { emit Loader.Grew(Outcome.NewRows); });
        }
    } catch (const Exception& Error) {
        const QString Text = QString::fromStdString(Error.Message());
        Shared->Report([&](TLogLoader& Loader) { emit Loader.Failed(Text, Opened, FirstLine); });
    } catch (const std::exception& Error) {
        const QString Text = QString::fromLocal8Bit(Error.what());
        Shared->Report([&](TLogLoader& Loader) { emit Loader.Failed(Text, Opened, FirstLine); });
    }
}
