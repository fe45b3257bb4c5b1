#pragma once

// The background log writer: owns the log file of one run and a worker thread that writes the
// texts handed to Add, in order, each with one WriteString, so the window's thread never waits for
// the disk. Releasing the writer has the worker write everything still queued before the file is
// closed; a caller that cannot wait for that (a disk that stalls, a pipe nobody reads) asks for
// the stop with RequestStop, watches Ended and Backlog, and may Abandon what is left.

#include "core/Exceptions.h"
#include "core/LogStream.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// One queued text, or the file that the texts after it go to.
struct TStrLink {
    TStrLink* Next = nullptr;
    std::string Text;
    std::unique_ptr<TLogStream> NextFile;
};

// Texts and bytes handed to Add and not yet written whole.
struct TBacklog {
    uint64_t Texts = 0;
    uint64_t Bytes = 0;
};

// The error that ended the worker, and how many texts reached the file whole before it.
struct TLogFailure {
    TErrorInfo Error;
    uint64_t TextsWritten = 0;
};

// Told, on the worker thread and once, about the error that ended the worker. It must return
// promptly (the window posts the error box to its own thread) and must not destroy the writer.
using TLogErrorSink = std::function<void(const TErrorInfo& Error)>;

class TLogThread {
  public:
    // The semaphore's maximum: one count per queued text plus the stop request.
    static constexpr std::ptrdiff_t MaxCount = 0xFFFFFF;

    // Creates or truncates FileName (LogStreamMode::ReplacedLog: read and write, others may read
    // and write) and starts the worker; raises the stream's error, and then no worker ever runs.
    // Without a sink the worker's error goes to standard error.
    explicit TLogThread(const std::string& FileName, TLogErrorSink OnError = {});
    // Takes over an open stream (not null) and starts the worker on it.
    explicit TLogThread(std::unique_ptr<TLogStream> Stream, TLogErrorSink OnError = {});
    // Makes the stop request unless it was made, then waits until the worker has written every
    // queued text and ended, then closes the file. After Abandon it waits for nothing (at most for
    // a sink call in progress): the worker then finishes on its own and closes the file when it
    // lets go of it. Never throws.
    ~TLogThread();

    TLogThread(const TLogThread&) = delete;
    TLogThread& operator=(const TLogThread&) = delete;

    // Queues Text without waiting for any write. Raises EOutOfMemory "Out of memory" when no node
    // can be had (queue unchanged). Once the worker has ended, or the stop was requested, or the
    // writer was abandoned, the text is dropped at once.
    void Add(std::string Text);
    // Queues a change of file: the texts queued before it end up in the current file, which is
    // then synced (when syncing is on) and closed; those queued after it go to File (not null).
    // It counts as one text for TextsWritten, written once the old file is closed. Raises what Add
    // raises, and drops File as Add drops a text.
    void AddNextFile(std::unique_ptr<TLogStream> File);
    // Has the worker sync the file (TLogStream::Sync) at most every Interval while it has written
    // anything since the last sync, so that a power cut loses no more than Interval of it; also
    // before a file is closed. 0 (the default) never syncs. Takes effect from the next text on.
    void SetSyncInterval(std::chrono::milliseconds Interval) noexcept;

    // Asks the worker to end once it has written everything queued so far; returns at once.
    void RequestStop() noexcept;
    // Whether the worker has ended: after draining following the stop request, after an error
    // (its sink has returned by then), or after an abandonment took effect.
    bool Ended() const noexcept;
    // Waits up to Limit for the worker to end; true when it has.
    bool WaitUntilEnded(std::chrono::milliseconds Limit) const;

    // Texts written whole so far.
    uint64_t TextsWritten() const noexcept;
    // What is queued and not yet written; the text being written counts until it is whole. Empty
    // once the worker has ended.
    TBacklog Backlog() const;
    // Set once the worker has ended on an error (never for an abandonment).
    std::optional<TLogFailure> Failure() const;

    // Gives up on everything not yet written and returns at once: the queue is dropped, a write
    // waiting for a reader is cancelled, later texts are dropped, and neither this nor the
    // destructor waits for the worker. A write() already inside the kernel (a stalled disk) ends
    // on its own; the worker then ends and closes the file. What the file holds afterwards: on a
    // regular file, exactly the texts written whole (a text cut short is cut off again); on a
    // pipe or device, whatever got through, which may end inside a text. Not an error: the sink
    // is not called for it and Failure() stays empty unless a real error came first.
    void Abandon() noexcept;

  private:
    // Everything the worker uses, co-owned by the worker so that it can outlive an abandoned
    // writer.
    struct TState;
    static void Execute(const std::shared_ptr<TState>& State) noexcept;
    static void Work(TState& State);
    void Link(std::unique_ptr<TStrLink> Node);
    static void Fail(TState& State) noexcept;

    std::shared_ptr<TState> FState;
    std::thread FThread;
};
