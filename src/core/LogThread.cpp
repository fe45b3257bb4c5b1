#include "core/LogThread.h"

#include "platform/WriteSignals.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

namespace {

void FreeChain(TStrLink* Node) noexcept {
    while (Node) {
        TStrLink* Next = Node->Next;
        delete Node;
        Node = Next;
    }
}

// A queue node, or EOutOfMemory with the queue as it was.
std::unique_ptr<TStrLink> NewLink() {
    try {
        return std::make_unique<TStrLink>();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

void Report(const TLogErrorSink& Sink, const TErrorInfo& Error) noexcept {
    if (Sink) {
        try {
            Sink(Error);
            return;
        } catch (...) {
            // A sink that fails still leaves standard error.
        }
    }
    std::fprintf(stderr, "%s: %s\n", Error.ClassName.c_str(), Error.Message.c_str());
}

// A counting semaphore whose waiter sleeps in the kernel at once. The standard library's spins
// with sched_yield before it sleeps, which on a writer woken once per read (67 times a second)
// costs more than the wait it saves.
class TSemaphore {
  public:
    void release() {
        {
            std::lock_guard Lock(FMutex);
            ++FCount;
        }
        FAvailable.notify_one();
    }
    void acquire() {
        std::unique_lock Lock(FMutex);
        FAvailable.wait(Lock, [this] { return FCount > 0; });
        --FCount;
    }
    // False when Deadline passed first.
    bool acquire_until(std::chrono::steady_clock::time_point Deadline) {
        std::unique_lock Lock(FMutex);
        if (!FAvailable.wait_until(Lock, Deadline, [this] { return FCount > 0; }))
            return false;
        --FCount;
        return true;
    }

  private:
    std::mutex FMutex;
    std::condition_variable FAvailable;
    std::ptrdiff_t FCount = 0;
};

} // namespace

struct TLogThread::TState {
    TState(std::unique_ptr<TLogStream> OwnStream, TLogErrorSink Sink)
        : Stream(std::move(OwnStream)), OnError(std::move(Sink)) {}
    ~TState() { FreeChain(Head); }

    // Drops the queue; the caller frees the returned chain after unlocking.
    TStrLink* TakeQueue() noexcept {
        TStrLink* Chain = Head;
        Head = Tail = nullptr;
        Queued = 0;
        QueuedBytes = 0;
        return Chain;
    }

    // Changed only by the worker, under Mutex (a change of file), so another thread may cancel it
    // under Mutex.
    std::unique_ptr<TLogStream> Stream;
    // Milliseconds between syncs, 0 for none.
    std::atomic<int64_t> SyncInterval{0};
    TSemaphore Semaphore; // counts up to MaxCount, which Add keeps to
    mutable std::mutex Mutex;
    // Signalled when Finished or SinkBusy change.
    mutable std::condition_variable Changed;

    // Guarded by Mutex.
    TStrLink* Head = nullptr;
    TStrLink* Tail = nullptr;
    std::ptrdiff_t Queued = 0; // linked nodes, each with its count in Semaphore
    uint64_t QueuedBytes = 0;
    uint64_t WritingBytes = 0; // the text being written
    bool Writing = false;
    bool Closed = false; // Add drops its text: stop requested, worker ended or abandoned
    bool StopRequested = false;
    bool Abandoned = false;
    bool SinkBusy = false;
    TLogErrorSink OnError;

    // Changed under Mutex too, but read without it.
    std::atomic<uint64_t> Written{0};
    std::atomic<bool> Finished{false};
    // Failed is set once FailureInfo is complete; FailureInfo never changes after that.
    std::atomic<bool> Failed{false};
    std::optional<TLogFailure> FailureInfo;
};

TLogThread::TLogThread(const std::string& FileName, TLogErrorSink OnError)
    : TLogThread(std::make_unique<TLogStream>(FileName, LogStreamMode::ReplacedLog),
                 std::move(OnError)) {}

TLogThread::TLogThread(std::unique_ptr<TLogStream> Stream, TLogErrorSink OnError)
    : FState(std::make_shared<TState>(std::move(Stream), std::move(OnError))) {
    // The worker starts only now that the stream and the synchronisation objects exist.
    FThread = std::thread(&TLogThread::Execute, FState);
}

TLogThread::~TLogThread() {
    RequestStop();
    TState& State = *FState;
    // Only a sink that broke its contract gets here on the worker itself; the worker holds its
    // own share of the state, so letting it finish alone is safe.
    if (FThread.get_id() == std::this_thread::get_id()) {
        FThread.detach();
    } else {
        std::unique_lock Lock(State.Mutex);
        if (State.Abandoned && !State.Finished.load(std::memory_order_relaxed)) {
            // The worker may stay in a write() for as long as the disk likes; it needs nothing
            // from this object. A sink call already under way is the one thing worth waiting
            // for, since it may use what its owner is about to destroy; it returns promptly.
            State.Changed.wait(Lock, [&] { return !State.SinkBusy; });
            Lock.unlock();
            FThread.detach();
        } else {
            Lock.unlock();
            FThread.join();
        }
    }
    // Closes the file, unless an abandoned worker still holds it.
    FState.reset();
}

void TLogThread::Add(std::string Text) {
    std::unique_ptr<TStrLink> Node = NewLink();
    Node->Text = std::move(Text);
    Link(std::move(Node));
}

void TLogThread::AddNextFile(std::unique_ptr<TLogStream> File) {
    std::unique_ptr<TStrLink> Node = NewLink();
    Node->NextFile = std::move(File);
    Link(std::move(Node));
}

void TLogThread::SetSyncInterval(std::chrono::milliseconds Interval) noexcept {
    FState->SyncInterval.store(Interval.count(), std::memory_order_relaxed);
}

void TLogThread::Link(std::unique_ptr<TStrLink> Node) {
    const uint64_t Bytes = Node->Text.size();
    TState& State = *FState;
    bool Linked = false;
    bool Full = false;
    {
        std::lock_guard Lock(State.Mutex);
        if (State.Closed) {
            // Nothing will ever write it; keeping it would only grow the queue for the rest of
            // the run.
        } else if (State.Queued >= MaxCount - 1) {
            // One count stays free for the stop request: a semaphore released beyond its maximum
            // would lose counts and the worker would never see the stop.
            Full = true;
        } else {
            TStrLink* Raw = Node.release();
            if (State.Tail)
                State.Tail->Next = Raw;
            else
                State.Head = Raw;
            State.Tail = Raw;
            ++State.Queued;
            State.QueuedBytes += Bytes;
            Linked = true;
        }
    }
    if (Linked)
        State.Semaphore.release();
    else if (Full)
        throw EOutOfMemory("Out of memory");
}

void TLogThread::RequestStop() noexcept {
    TState& State = *FState;
    {
        std::lock_guard Lock(State.Mutex);
        if (State.StopRequested)
            return;
        State.StopRequested = true;
        State.Closed = true;
    }
    // Every count of an Add was released before this one, so the worker drains the queue first
    // and this count then wakes it to an empty queue.
    State.Semaphore.release();
}

bool TLogThread::Ended() const noexcept {
    return FState->Finished.load(std::memory_order_acquire);
}

bool TLogThread::WaitUntilEnded(std::chrono::milliseconds Limit) const {
    TState& State = *FState;
    std::unique_lock Lock(State.Mutex);
    return State.Changed.wait_for(Lock, Limit,
                                  [&] { return State.Finished.load(std::memory_order_relaxed); });
}

uint64_t TLogThread::TextsWritten() const noexcept {
    return FState->Written.load(std::memory_order_acquire);
}

TBacklog TLogThread::Backlog() const {
    const TState& State = *FState;
    std::lock_guard Lock(State.Mutex);
    return {uint64_t(State.Queued) + (State.Writing ? 1 : 0),
            State.QueuedBytes + State.WritingBytes};
}

std::optional<TLogFailure> TLogThread::Failure() const {
    // Copied without the lock: the copy allocates, and the failure never changes once published.
    if (!FState->Failed.load(std::memory_order_acquire))
        return std::nullopt;
    return FState->FailureInfo;
}

void TLogThread::Abandon() noexcept {
    TState& State = *FState;
    TStrLink* Dropped;
    TLogErrorSink Sink;
    bool Wake;
    {
        std::lock_guard Lock(State.Mutex);
        if (State.Abandoned)
            return;
        State.Abandoned = true;
        State.Closed = true;
        Dropped = State.TakeQueue();
        // No sink call may start from now on: its owner may be gone by the time it would run.
        Sink = std::move(State.OnError);
        State.OnError = nullptr;
        Wake = !State.StopRequested;
        State.StopRequested = true;
        // Under the lock: the worker changes files under it.
        State.Stream->Cancel();
    }
    // The counts of the dropped texts stay in the semaphore; the first of them, or this one, wakes
    // a waiting worker to an empty queue, and it ends.
    if (Wake)
        State.Semaphore.release();
    FreeChain(Dropped);
}

void TLogThread::Execute(const std::shared_ptr<TState>& Shared) noexcept {
    TState& State = *Shared;
    BlockWriteSignalsOnThisThread();
    try {
        Work(State);
    } catch (...) {
        // An exception leaving a std::thread would end the whole program.
        Fail(State);
    }
    {
        std::lock_guard Lock(State.Mutex);
        State.Closed = true;
        State.Writing = false;
        State.WritingBytes = 0;
        State.Finished.store(true, std::memory_order_release);
    }
    State.Changed.notify_all();
}

void TLogThread::Work(TState& State) {
    using TClock = std::chrono::steady_clock;
    // Written and not yet synced since LastSync.
    bool Unsynced = false;
    TClock::time_point LastSync = TClock::now();
    const auto SyncInterval = [&] {
        return std::chrono::milliseconds(State.SyncInterval.load(std::memory_order_relaxed));
    };
    const auto SyncNow = [&] {
        State.Stream->Sync();
        Unsynced = false;
        LastSync = TClock::now();
    };
    for (;;) {
        // With rows written and not yet synced, the wait ends in time for the sync they are due,
        // even when nothing else comes (a device that has gone quiet).
        if (Unsynced && SyncInterval().count() > 0) {
            if (!State.Semaphore.acquire_until(LastSync + SyncInterval())) {
                SyncNow();
                continue;
            }
        } else {
            State.Semaphore.acquire();
        }
        std::unique_ptr<TStrLink> Node;
        {
            std::lock_guard Lock(State.Mutex);
            Node.reset(State.Head);
            if (Node) {
                State.Head = Node->Next;
                if (!State.Head)
                    State.Tail = nullptr;
                --State.Queued;
                State.QueuedBytes -= Node->Text.size();
                State.Writing = true;
                State.WritingBytes = Node->Text.size();
            }
        }
        // Every Add's count comes after its node, so only the stop request finds no node.
        if (!Node)
            break;
        if (Node->NextFile) {
            // The file ends whole and on the disk before anybody hears it is finished.
            if (Unsynced && SyncInterval().count() > 0)
                SyncNow();
            std::unique_ptr<TLogStream> Finished;
            {
                std::lock_guard Lock(State.Mutex);
                Finished = std::exchange(State.Stream, std::move(Node->NextFile));
            }
            Finished.reset();
            Unsynced = false;
            LastSync = TClock::now();
        } else {
            State.Stream->WriteString(Node->Text);
            Unsynced = Unsynced || !Node->Text.empty();
            if (Unsynced && SyncInterval().count() > 0 &&
                TClock::now() - LastSync >= SyncInterval())
                SyncNow();
        }
        {
            std::lock_guard Lock(State.Mutex);
            State.Writing = false;
            State.WritingBytes = 0;
            State.Written.fetch_add(1, std::memory_order_release);
        }
    }
    if (Unsynced && SyncInterval().count() > 0)
        SyncNow();
}

void TLogThread::Fail(TState& State) noexcept {
    TErrorInfo Error = DescribeCurrentException();
    TStrLink* Dropped;
    TLogErrorSink Sink;
    bool Publish;
    {
        std::lock_guard Lock(State.Mutex);
        State.Closed = true;
        Dropped = State.TakeQueue();
        State.Writing = false;
        State.WritingBytes = 0;
        // A write that fails because the writer was abandoned is what was asked for, no error.
        Publish = !State.Abandoned;
        if (Publish) {
            State.FailureInfo.emplace(
                TLogFailure{std::move(Error), State.Written.load(std::memory_order_relaxed)});
            State.Failed.store(true, std::memory_order_release);
            Sink = std::move(State.OnError);
            State.OnError = nullptr;
            State.SinkBusy = true;
        }
    }
    FreeChain(Dropped);
    if (!Publish)
        return;
    Report(Sink, State.FailureInfo->Error);
    Sink = nullptr; // its captures go while its owner still waits for this call
    {
        std::lock_guard Lock(State.Mutex);
        State.SinkBusy = false;
    }
    State.Changed.notify_all();
}
