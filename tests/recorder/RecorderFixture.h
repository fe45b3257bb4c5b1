#pragma once

// The recorder run in the test's own process on a scripted device library, in a directory of its
// own (also the current one, for the time-stamped names), with its standard output and error in
// memory files that the test reads back.

#include "core/CsvFormat.h"
#include "device/DeviceLibrary.h"
#include "device/ScriptedLibrary.h"
#include "recorder/RecorderMain.h"
#include "support/CapturedOutput.h"
#include "support/FixedTime.h"
#include "support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace RecorderFixture {

namespace fs = std::filesystem;

inline const std::string Header = "\"\xB5s\",\"A/D 0\",\"A/D 1\"\r\n";

// A read of Count scans numbered from First: scan k has the time stamp k µs and the voltages k/1000
// and -k.
inline TScriptedRead Scans(uint32_t First, uint32_t Count) {
    TScriptedRead Read;
    for (uint32_t K = First; K < First + Count; ++K)
        Read.Scans.push_back({K * 0.001, -1.0 * K, 32.0 * K});
    return Read;
}

// The rows of the scans First to Last, as Scans makes them.
inline std::string RowsOf(uint32_t First, uint32_t Last, char DecimalSeparator = '.') {
    std::string Rows;
    for (uint32_t K = First; K <= Last; ++K)
        AppendCsvRow(Rows, K, K * 0.001, -1.0 * K, DecimalSeparator);
    return Rows;
}

// The message lines as a reader sees them at the end: a progress line redrawn in place (after a
// carriage return) and wiped again leaves nothing.
inline std::vector<std::string> VisibleLines(const std::string& Text) {
    std::vector<std::string> Lines;
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1) {
        std::string Line = Text.substr(Start, End - Start);
        const size_t Return = Line.rfind('\r');
        if (Return != std::string::npos)
            Line = Line.substr(Return + 1);
        Lines.push_back(Line);
    }
    return Lines;
}

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FDir = FScratch.Path();
        FOldDir = fs::current_path();
        fs::current_path(FDir);
        Library.Mask = 0b101;
        Library.Devices = {{0, VORDAX_PRODUCT_ID, "Scripted"}, {2, VORDAX_PRODUCT_ID, "Second"}};
        Context.IO.Output = FOutput.Descriptor();
        Context.IO.Messages = FMessages.Descriptor();
        Context.IO.LocalTime = FixedTime;
        Context.Library = [this](const std::optional<std::string>& Path) -> const TVordaxLibrary& {
            if (!Path)
                return Library.Table();
            FLoaded.emplace(LoadDeviceLibraryAt(*Path));
            return FLoaded->Table();
        };
    }
    void TearDown() override { fs::current_path(FOldDir); }

    int Run(std::vector<std::string> Arguments) {
        Arguments.insert(Arguments.begin(), "/usr/bin/questrovia-record");
        return RecorderMain(Arguments, Context);
    }
    std::string Output() const { return FOutput.Contents(); }
    std::string Messages() const { return FMessages.Contents(); }
    std::vector<std::string> MessageLines() const { return VisibleLines(Messages()); }

    TScriptedLibrary Library;
    TRecorderContext Context;
    fs::path FDir, FOldDir;

  private:
    TScratchDir FScratch;
    TCapturedOutput FOutput, FMessages;
    std::optional<TDeviceLibrary> FLoaded;
};

} // namespace RecorderFixture

using namespace RecorderFixture;
