#include "logfile/LineReader.h"

#include "core/Exceptions.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Bytes that a read fills: unlike a vector's, its growth does not first write zeros over
// what the read is about to overwrite (which cost as much as a read of the file).
class TBuffer {
  public:
    char* Data() { return FData.get(); }
    size_t Size() const { return FSize; }
    void Resize(size_t Size) {
        if (Size > FCapacity) {
            const size_t Capacity = std::max(Size, 2 * FCapacity);
            auto Data = std::make_unique_for_overwrite<char[]>(Capacity);
            if (FSize > 0)
                std::memcpy(Data.get(), FData.get(), FSize);
            FData = std::move(Data);
            FCapacity = Capacity;
        }
        FSize = Size;
    }
    // Drops the first Count bytes.
    void DropFront(size_t Count) {
        std::memmove(FData.get(), FData.get() + Count, FSize - Count);
        FSize -= Count;
    }
    void Assign(const char* Data, size_t Size) {
        Resize(Size);
        if (Size > 0)
            std::memcpy(FData.get(), Data, Size);
    }
    void Swap(TBuffer& Other) {
        std::swap(FData, Other.FData);
        std::swap(FSize, Other.FSize);
        std::swap(FCapacity, Other.FCapacity);
    }

  private:
    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

struct TJob {
    uint64_t Sequence = 0;
    TBuffer Bytes;
    TParsedChunk Chunk;
};

// Cuts what the source gives into runs of whole lines, in order.
class TBlockCutter {
  public:
    TBlockCutter(TByteSource& Source, const TLinePlan& Plan)
        : FSource(Source), FPlan(Plan), FPosition(Plan.Offset + Plan.Lead.size()),
          FStart(Plan.Offset) {
        FPending.Assign(Plan.Lead.data(), Plan.Lead.size());
    }

    uint64_t End() const { return FPosition; }

    // The next run of whole lines into Job (its Bytes, Chunk.Offset and Chunk.OverlongBefore);
    // false when the source has no more whole lines.
    bool Next(TJob& Job) {
        for (;;) {
            if (!FSkipping) {
                const char* Last = FindLast(FPending.Data(), FPending.Size());
                if (Last && (FEnded || FPending.Size() >= FPlan.ChunkBytes)) {
                    Hand(Job, static_cast<size_t>(Last - FPending.Data()) + 1);
                    return true;
                }
                if (!Last && FPending.Size() > MaxLineBytes) {
                    // A line longer than any row: skipped to its LF without being kept. FStart
                    // stays where it began, in case the source ends before its LF.
                    FSkipping = true;
                    FSkipped = FPending.Size();
                    FPending.Resize(0);
                }
            }
            if (FEnded) {
                if (FOverlong == 0)
                    return false;
                // Long lines that ended just before the end still count, in a chunk of no bytes.
                Hand(Job, 0);
                return true;
            }
            ReadMore();
            if (FSkipping) {
                const void* Feed = std::memchr(FPending.Data(), '\n', FPending.Size());
                if (!Feed) {
                    FSkipped += FPending.Size();
                    FPending.Resize(0);
                    continue;
                }
                const size_t Rest =
                    static_cast<size_t>(static_cast<const char*>(Feed) - FPending.Data()) + 1;
                FPending.DropFront(Rest);
                FStart += FSkipped + Rest;
                FSkipped = 0;
                FSkipping = false;
                ++FOverlong;
            }
        }
    }

  private:
    static const char* FindLast(const char* Data, size_t Size) {
        for (size_t I = Size; I-- > 0;)
            if (Data[I] == '\n')
                return Data + I;
        return nullptr;
    }

    // The first Whole bytes go to the job, which hands its old buffer over for what follows.
    void Hand(TJob& Job, size_t Whole) {
        Job.Bytes.Swap(FPending);
        FPending.Assign(Job.Bytes.Data() + Whole, Job.Bytes.Size() - Whole);
        Job.Bytes.Resize(Whole);
        Job.Chunk.Clear();
        Job.Chunk.Offset = FStart;
        Job.Chunk.OverlongBefore = FOverlong;
        FOverlong = 0;
        FStart += Whole;
    }

    void ReadMore() {
        size_t Want = FPlan.ChunkBytes;
        if (FSource.Seekable() && FPlan.Limit - FPosition < Want)
            Want = static_cast<size_t>(FPlan.Limit - FPosition);
        if (Want == 0) {
            FEnded = true;
            return;
        }
        const size_t Had = FPending.Size();
        FPending.Resize(Had + Want);
        size_t Total = 0;
        int Code = 0;
        if (FSource.Seekable()) {
            Code = FSource.ReadAt(FPosition, FPending.Data() + Had, Want, Total);
            // Shorter than asked: the file was cut short while it was being read.
            if (Code == 0 && Total < Want)
                FEnded = true;
        } else {
            // A pipe gives what it has; a block is filled unless the stream ends.
            while (Total < Want) {
                size_t Got = 0;
                Code = FSource.Read(FPending.Data() + Had + Total, Want - Total, Got);
                if (Code != 0)
                    break;
                if (Got == 0) {
                    FEnded = true;
                    break;
                }
                Total += Got;
            }
        }
        FPending.Resize(Had + Total);
        if (Code != 0)
            throw ELogReadError("Cannot read " + FSource.Name() + ": " + SystemErrorText(Code),
                                Code);
        FPosition += Total;
        if (FPlan.OnRead)
            FPlan.OnRead(FPosition);
    }

    TByteSource& FSource;
    const TLinePlan& FPlan;
    uint64_t FPosition; // the next byte to read
    uint64_t FStart;    // where FPending starts, or the long line being skipped
    TBuffer FPending;
    bool FEnded = false;
    bool FSkipping = false;
    uint64_t FSkipped = 0;  // bytes of the long line skipped so far
    uint64_t FOverlong = 0; // long lines ended since the last chunk
};

// Worker threads that parse jobs, joined and stopped whatever happens.
class TParsers {
  public:
    TParsers(unsigned Count, TLogForm Form, std::function<void()> AfterParse)
        : FForm(Form), FAfterParse(std::move(AfterParse)) {
        for (unsigned I = 0; I < Count; ++I)
            FThreads.emplace_back([this] { Work(); });
    }
    ~TParsers() {
        {
            std::lock_guard Lock(FMutex);
            FStop = true;
        }
        FWorkReady.notify_all();
        for (std::thread& Thread : FThreads)
            Thread.join();
    }
    TParsers(const TParsers&) = delete;
    TParsers& operator=(const TParsers&) = delete;

    void Submit(std::unique_ptr<TJob> Job) {
        {
            std::lock_guard Lock(FMutex);
            FTodo.push_back(std::move(Job));
        }
        FWorkReady.notify_one();
    }

    // The job with that sequence number once parsed; rethrows a worker's error.
    std::unique_ptr<TJob> Take(uint64_t Sequence) {
        std::unique_lock Lock(FMutex);
        FDoneReady.wait(Lock, [&] { return FError || FDone.count(Sequence) > 0; });
        if (FError)
            std::rethrow_exception(FError);
        auto Found = FDone.find(Sequence);
        std::unique_ptr<TJob> Job = std::move(Found->second);
        FDone.erase(Found);
        return Job;
    }

  private:
    void Work() {
        std::unique_lock Lock(FMutex);
        for (;;) {
            FWorkReady.wait(Lock, [&] { return FStop || !FTodo.empty(); });
            if (FStop)
                return;
            std::unique_ptr<TJob> Job = std::move(FTodo.front());
            FTodo.pop_front();
            Lock.unlock();
            std::exception_ptr Error;
            try {
                ParseChunk(Job->Bytes.Data(), Job->Bytes.Size(), FForm, Job->Chunk);
                if (FAfterParse)
                    FAfterParse();
            } catch (...) {
                Error = std::current_exception();
            }
            Lock.lock();
            if (Error && !FError)
                FError = Error;
            FDone.emplace(Job->Sequence, std::move(Job));
            FDoneReady.notify_all();
        }
    }

    TLogForm FForm;
    std::function<void()> FAfterParse;
    std::mutex FMutex;
    std::condition_variable FWorkReady;
    std::condition_variable FDoneReady;
    std::deque<std::unique_ptr<TJob>> FTodo;
    std::map<uint64_t, std::unique_ptr<TJob>> FDone;
    std::exception_ptr FError;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

bool Cancelled(const TLinePlan& Plan) {
    return Plan.Cancel && Plan.Cancel->load(std::memory_order_relaxed);
}

} // namespace

TLinesRead ReadLines(TByteSource& Source, const TLinePlan& Plan,
                     const std::function<void(const TParsedChunk&)>& Join) {
    TBlockCutter Cutter(Source, Plan);
    TLinesRead Result;
    Result.Consumed = Plan.Offset;
    const auto Joined = [&](const TJob& Job) {
        Join(Job.Chunk);
        Result.Consumed = Job.Chunk.Offset + Job.Chunk.Bytes;
    };

    // What fits in one block, an appended second of a running log say, is not worth a thread.
    const bool Small = Source.Seekable() && Plan.Limit - Plan.Offset <= Plan.ChunkBytes;
    if (Plan.Threads <= 1 || Small) {
        TJob Job;
        while (!(Result.Cancelled = Cancelled(Plan)) && Cutter.Next(Job)) {
            ParseChunk(Job.Bytes.Data(), Job.Bytes.Size(), Plan.Form, Job.Chunk);
            Joined(Job);
        }
        Result.End = Cutter.End();
        return Result;
    }

    TParsers Parsers(Plan.Threads, Plan.Form, Plan.AfterParse);
    // Two blocks per worker under way: one being parsed, one waiting, so no worker idles while
    // this thread joins.
    const uint64_t InFlight = 2 * uint64_t{Plan.Threads};
    std::vector<std::unique_ptr<TJob>> Spare;
    uint64_t Issued = 0;
    uint64_t Next = 0;
    bool SourceDone = false;
    for (;;) {
        while (!SourceDone && Issued - Next < InFlight) {
            if ((Result.Cancelled = Cancelled(Plan))) {
                SourceDone = true;
                break;
            }
            std::unique_ptr<TJob> Job;
            if (Spare.empty()) {
                Job = std::make_unique<TJob>();
            } else {
                Job = std::move(Spare.back());
                Spare.pop_back();
            }
            if (!Cutter.Next(*Job)) {
                SourceDone = true;
                break;
            }
            Job->Sequence = Issued++;
            Parsers.Submit(std::move(Job));
        }
        if (Next == Issued)
            break;
        std::unique_ptr<TJob> Job = Parsers.Take(Next++);
        Joined(*Job);
        Spare.push_back(std::move(Job));
    }
    Result.End = Cutter.End();
    return Result;
}
