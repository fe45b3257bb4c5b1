#pragma once

// The background log writer: owns the log file of one run and a worker thread that writes the
// texts handed to Add, in order, each with one WriteString, so the window's thread never waits for
// the disk. Releasing the writer has the worker write everything still queued before the file is
// closed.

#include "Exceptions.h"
#include "LogStream.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

// One queued text.
struct TStrLink {
    TStrLink* Next = nullptr;
    std::string Text;
};

// Told, on the worker thread and once, about the error that ended the worker. It must return
// promptly (the window posts the error box to its own thread) and must not destroy the writer.
using TLogErrorSink = std::function<void(const TErrorInfo& Error)>;

class TLogThread {
  public:
    // The semaphore's maximum: one count per queued text plus the stop request.
    static constexpr std::ptrdiff_t MaxCount = 0xFFFFFF;

    // Creates or truncates FileName (mode 0x3042: read and write, others may read and write) and
    // starts the worker; raises the stream's error, and then no worker ever runs. Without a sink
    // the worker's error goes to standard error.
    explicit TLogThread(const std::string& FileName, TLogErrorSink OnError = {});
    // Takes over an open stream (not null) and starts the worker on it.
    explicit TLogThread(std::unique_ptr<TLogStream> Stream, TLogErrorSink OnError = {});
    // Stop request, then waits until the worker has written every queued text and ended, then
    // closes the file. Never throws.
    ~TLogThread();

    TLogThread(const TLogThread&) = delete;
    TLogThread& operator=(const TLogThread&) = delete;

    // Queues Text without waiting for any write. Raises EOutOfMemory "Out of memory" when no node
    // can be had (queue unchanged); once the worker has ended on an error the text is dropped.
    void Add(std::string Text);

  private:
    void Execute() noexcept;
    void Report(const TErrorInfo& Error) noexcept;

    std::unique_ptr<TLogStream> FStream;
    // FHead, FTail, the Next links of queued nodes, FQueued and FEnded are guarded by FMutex.
    TStrLink* FHead = nullptr;
    TStrLink* FTail = nullptr;
    std::counting_semaphore<MaxCount> FSemaphore{0};
    std::mutex FMutex;
    std::ptrdiff_t FQueued = 0;
    bool FEnded = false;
    TLogErrorSink FOnError;
    std::thread FThread;
};
