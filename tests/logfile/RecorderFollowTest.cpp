// The reader on a log that questrovia-record is writing at that moment: opened as soon as the file
// has its header and refreshed over and over while the recorder runs. The recorder must not
// notice (it ends as always, its file whole, every scan in it), and at each refresh the reader
// must hold exactly the file's first rows, up to a line end of the finished file.

#include "logfile/LogFile.h"
#include "platform/ChildProcess.h"
#include "support/ScratchDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#ifndef RECORDER_PATH
#error "RECORDER_PATH must name the questrovia-record program"
#endif

namespace {

using namespace std::chrono_literals;

struct TSnapshot {
    uint64_t BytesRead;
    std::vector<TPoint> Points;
};

TEST(RecorderFollow, ReadingALogWhileTheRecorderWritesItDisturbsNothing) {
    TScratchDir Dir;
    const std::string Path = Dir.File("Log.csv");
    // The built-in simulated device (no --library); its messages go where the test's go.
    TChildProcess Recorder;
    ASSERT_EQ(Recorder.Start(RECORDER_PATH, {"-t", "3", "-q", "-o", Path}), 0);

    std::unique_ptr<TLogFile> File;
    std::vector<TSnapshot> Snapshots;
    for (;;) {
        const bool Ended = !Recorder.Running();
        if (!File) {
            try {
                File = std::make_unique<TLogFile>(Path);
            } catch (const std::exception&) {
                // Not created yet, or its header not yet written.
            }
        }
        if (File) {
            File->Refresh();
            Snapshots.push_back({File->Summary().BytesRead, File->Points({0, File->Rows()})});
        }
        if (Ended)
            break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(Recorder.Succeeded()) << Recorder.Outcome();
    ASSERT_TRUE(File);
    ASSERT_GT(Snapshots.size(), 20u);

    // The finished file, read afresh: every scan of the run, one step apart, nothing else.
    TLogFile Finished(Path);
    Finished.Load();
    const TLogSummary Summary = Finished.Summary();
    EXPECT_GE(Summary.Rows, 2500u);
    EXPECT_EQ(Summary.BadLines, 0u);
    EXPECT_EQ(Summary.PartialBytes, 0u);
    EXPECT_EQ(Summary.Step, 1000u);
    EXPECT_TRUE(Finished.Breaks().empty());
    const std::vector<TPoint> Rows = Finished.Points({0, Summary.Rows});
    for (size_t I = 0; I < Rows.size(); ++I)
        ASSERT_EQ(Rows[I].Time, static_cast<int64_t>(I) * 1000) << I;

    const std::string Bytes = ReadFile(Path);
    size_t Growing = 0;
    for (const TSnapshot& Snapshot : Snapshots) {
        ASSERT_LE(Snapshot.BytesRead, Bytes.size());
        EXPECT_EQ(Bytes[Snapshot.BytesRead - 1], '\n');
        ASSERT_LE(Snapshot.Points.size(), Rows.size());
        for (size_t I = 0; I < Snapshot.Points.size(); ++I) {
            ASSERT_EQ(Snapshot.Points[I].Time, Rows[I].Time);
            ASSERT_EQ(Snapshot.Points[I].Volts[0], Rows[I].Volts[0]);
            ASSERT_EQ(Snapshot.Points[I].Volts[1], Rows[I].Volts[1]);
        }
        if (Snapshot.Points.size() > 0 && Snapshot.Points.size() < Rows.size())
            ++Growing;
    }
    // Refreshes saw the log part-written, not only empty and finished.
    EXPECT_GT(Growing, 10u);
    // The last refresh came after the recorder had ended: all of it.
    EXPECT_EQ(Snapshots.back().Points.size(), Rows.size());
}

} // namespace
