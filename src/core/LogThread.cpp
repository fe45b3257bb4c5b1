#include "LogThread.h"

#include <cstdio>
#include <new>

namespace {

void FreeChain(TStrLink* Node) noexcept {
    while (Node) {
        TStrLink* Next = Node->Next;
        delete Node;
        Node = Next;
    }
}

} // namespace

TLogThread::TLogThread(const std::string& FileName, TLogErrorSink OnError)
    : TLogThread(std::make_unique<TLogStream>(FileName, 0x3042), std::move(OnError)) {}

TLogThread::TLogThread(std::unique_ptr<TLogStream> Stream, TLogErrorSink OnError)
    : FStream(std::move(Stream)), FOnError(std::move(OnError)) {
    // The worker starts only now that the stream and the synchronisation objects exist.
    FThread = std::thread(&TLogThread::Execute, this);
}

TLogThread::~TLogThread() {
    FSemaphore.release();
    // Only a sink that broke its contract gets here on the worker itself; the worker no longer
    // touches the writer once it calls the sink, so letting it finish alone is safe.
    if (FThread.get_id() == std::this_thread::get_id())
        FThread.detach();
    else
        FThread.join();
    // Anything left was dropped after an error; it is never written.
    FreeChain(FHead);
    FStream.reset();
}

void TLogThread::Add(std::string Text) {
    std::unique_ptr<TStrLink> Node;
    try {
        Node = std::make_unique<TStrLink>();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    Node->Text = std::move(Text);
    bool Linked = false;
    bool Full = false;
    {
        std::lock_guard Lock(FMutex);
        if (FEnded) {
            // Nothing will ever write it; keeping it would only grow the queue for the rest of
            // the run.
        } else if (FQueued >= MaxCount - 1) {
            // One count stays free for the stop request: a semaphore released beyond its maximum
            // would lose counts and the worker would never see the stop.
            Full = true;
        } else {
            TStrLink* Raw = Node.release();
            if (FTail)
                FTail->Next = Raw;
            else
                FHead = Raw;
            FTail = Raw;
            ++FQueued;
            Linked = true;
        }
    }
    if (Linked)
        FSemaphore.release();
    else if (Full)
        throw EOutOfMemory("Out of memory");
}

void TLogThread::Execute() noexcept {
    try {
        for (;;) {
            FSemaphore.acquire();
            std::unique_ptr<TStrLink> Node;
            {
                std::lock_guard Lock(FMutex);
                Node.reset(FHead);
                if (FHead) {
                    FHead = FHead->Next;
                    if (!FHead)
                        FTail = nullptr;
                    --FQueued;
                }
            }
            // Every Add's count comes after its node, so only the stop request finds no node.
            if (!Node)
                return;
            FStream->WriteString(Node->Text);
        }
    } catch (...) {
        // An exception leaving a std::thread would end the whole program.
        const TErrorInfo Error = DescribeCurrentException();
        TStrLink* Dropped;
        {
            std::lock_guard Lock(FMutex);
            FEnded = true;
            Dropped = FHead;
            FHead = FTail = nullptr;
            FQueued = 0;
        }
        FreeChain(Dropped);
        Report(Error);
    }
}

void TLogThread::Report(const TErrorInfo& Error) noexcept {
    // Taken out of the writer first, so the call does not depend on the writer living on.
    const TLogErrorSink Sink = std::move(FOnError);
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
