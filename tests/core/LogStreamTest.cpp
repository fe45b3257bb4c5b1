#include "core/LogStream.h"

#include "core/Exceptions.h"
#include "core/WriteError.h"
#include "support/OpenHandles.h"
#include "support/ScratchDir.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

enum class TOutcome { Opens, CreateError, OpenError };

// Opens Name and reports which way it went, and the errno of a failure in Code; the failure
// message is checked here once for all.
TOutcome TryOpen(const std::string& Name, uint16_t Mode, int* Code = nullptr) {
    try {
        TLogStream Stream(Name, Mode);
        return TOutcome::Opens;
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file " + Name);
        if (Code)
            *Code = E.SystemError();
        return TOutcome::CreateError;
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), "Cannot open file " + Name);
        if (Code)
            *Code = E.SystemError();
        return TOutcome::OpenError;
    }
}

TEST(LogStreamModes, RightsCreationAndIgnoredBits) {
    enum TFile { Missing, Existing };
    struct Case {
        uint16_t Mode;
        TFile File;
        TOutcome Outcome;
        bool CanRead = false, CanWrite = false, Emptied = false;
    };
    const Case Cases[] = {
        // 0xFFFF is 0x1022: read and write, create a new file.
        {0xFFFF, Missing, TOutcome::Opens, true, true, false},
        {0xFFFF, Existing, TOutcome::CreateError},
        // Only the whole word 0xFFFF is replaced: 0xFFFE is read/write, create or truncate.
        {0xFFFE, Existing, TOutcome::Opens, true, true, true},
        {0x0000, Missing, TOutcome::OpenError},
        {0x0000, Existing, TOutcome::Opens, true, false, false},
        {0x0001, Existing, TOutcome::Opens, false, true, false},
        {0x0002, Existing, TOutcome::Opens, true, true, false},
        {0x0003, Existing, TOutcome::Opens, true, true, false},
        {0x1000, Existing, TOutcome::CreateError},
        {0x1001, Missing, TOutcome::Opens, false, true, false},
        {0x2000, Missing, TOutcome::Opens, true, false, false},
        {0x2002, Existing, TOutcome::Opens, true, true, false},
        // Create or truncate empties the file even for a read-only stream.
        {0x3000, Existing, TOutcome::Opens, true, false, true},
        {0x3042, Existing, TOutcome::Opens, true, true, true},
        {0x3042, Missing, TOutcome::Opens, true, true, false},
        // Bits 2, 3, 7 to 11, 14 and 15 change nothing.
        {0x3042 | 0xCF8C, Existing, TOutcome::Opens, true, true, true},
        {0x0002 | 0xCF8C, Existing, TOutcome::Opens, true, true, false},
    };
    const std::string Old = "old \xB5V";
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << C.Mode << " on "
                                        << (C.File == Existing ? "existing" : "missing"));
        TScratchDir Dir;
        const std::string Name = Dir.File("log.csv");
        if (C.File == Existing)
            WriteFile(Name, Old);
        const int OpenBefore = CountOpenHandles();
        if (C.Outcome != TOutcome::Opens) {
            EXPECT_EQ(TryOpen(Name, C.Mode), C.Outcome);
            EXPECT_EQ(CountOpenHandles(), OpenBefore);
            EXPECT_EQ(std::filesystem::exists(Name), C.File == Existing);
            if (C.File == Existing) {
                EXPECT_EQ(ReadFile(Name), Old);
            }
            continue;
        }
        {
            TLogStream Stream(Name, C.Mode);
            ASSERT_GE(Stream.Handle(), 0);
            EXPECT_FALSE(HandleInherited(Stream.Handle()));
            const std::string Initial = C.File == Existing && !C.Emptied ? Old : "";
            EXPECT_EQ(Stream.Size(), int32_t(Initial.size()));
            char Buffer[64];
            const int32_t Got = Stream.Read(Buffer, sizeof Buffer);
            EXPECT_EQ(std::string(Buffer, Got > 0 ? Got : 0), C.CanRead ? Initial : "");
            EXPECT_EQ(Stream.Write("new", 3), C.CanWrite ? 3 : 0);
        }
        if (C.File == Missing) {
            EXPECT_TRUE(CreatedWithDefaultRights(Name));
        }
    }
}

TEST(LogStreamModes, NamesThatCannotBeOpened) {
    TScratchDir Dir;
    struct Case {
        std::string Name;
        uint16_t Mode;
        TOutcome Outcome;
        int Code;
    };
    const Case Cases[] = {
        // The open-failure message follows bit 0x1000 of the mode, not the cause; the cause
        // travels beside it.
        {Dir.File("missing/log.csv"), 0x2000, TOutcome::OpenError, ENOENT},
        {Dir.File("missing/log.csv"), 0x3042, TOutcome::CreateError, ENOENT},
        {"", 0x2000, TOutcome::OpenError, ENOENT},
        {"", 0x3042, TOutcome::CreateError, ENOENT},
        {Dir.File(""), 0x0000, TOutcome::OpenError, EISDIR},
        {Dir.File("log.csv") + std::string(1, '\0') + "x", 0x3042, TOutcome::CreateError, EINVAL},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int OpenBefore = CountOpenHandles();
        int Code = 0;
        EXPECT_EQ(TryOpen(C.Name, C.Mode, &Code), C.Outcome);
        EXPECT_EQ(Code, C.Code);
        EXPECT_EQ(CountOpenHandles(), OpenBefore);
    }
    // The name cut at its NUL byte was not created either.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("log.csv")));
}

// Sharing among cooperating openers: the second open must respect the first one's sharing, and
// its own sharing must allow the first one's access.
TEST(LogStreamSharing, SecondOpenerAgainstTheFirst) {
    struct Case {
        uint16_t First, Second;
        bool SecondOpens;
    };
    const Case Cases[] = {
        {0xFFFF, 0x0040, true},  // created; others may read it
        {0xFFFF, 0x0041, false}, // but not write it
        {0x3042, 0x0042, true},  // the writer's mode lets others read and write
        {0x2040, 0x0042, true},  // others may read and write
        {0x2020, 0x0040, true},  // a reader that lets others read
        {0x2020, 0x0041, false}, // does not let them write
        {0x2022, 0x0020, false}, // the second would deny writing to a writer
        {0x2000, 0x0040, false}, // no sharing at all
        {0x2010, 0x0040, false}, // 0x10 is no sharing too
        {0x2030, 0x0041, true},  // others may write
        {0x2030, 0x0040, false}, // but not read
        {0x2041, 0x0041, true},  // two write-only openers
        {0x2041, 0x0021, false}, // the second would deny writing to a writer
        {0x2070, 0x0062, true},  // 0x50 to 0x70 share everything
        {0x2050, 0x0001, false}, // a sharing-less second opener denies the first's access
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << C.First << " then 0x" << C.Second);
        TScratchDir Dir;
        const std::string Name = Dir.File("shared.csv");
        TLogStream First(Name, C.First);
        EXPECT_EQ(TryOpen(Name, C.Second), C.SecondOpens ? TOutcome::Opens : TOutcome::OpenError);
    }
}

TEST(LogStreamSharing, RefusedOpenLeavesTheFileAloneAndCloseLiftsTheRefusal) {
    TScratchDir Dir;
    const std::string Name = Dir.File("shared.csv");
    std::optional<TLogStream> First(std::in_place, Name, 0x1022);
    ASSERT_EQ(First->Write("kept", 4), 4);
    int Code = 0;
    EXPECT_EQ(TryOpen(Name, 0x3042, &Code), TOutcome::CreateError);
    EXPECT_EQ(Code, EBUSY);
    EXPECT_EQ(ReadFile(Name), "kept");
    First.reset();
    EXPECT_EQ(TryOpen(Name, 0x3042), TOutcome::Opens);
    EXPECT_EQ(ReadFile(Name), "");
}

// Emptying a file that another writer of this program holds open would cut that run's rows off
// under it, whatever its sharing allows: refused, with the reason in the message. Opens that
// empty nothing, and opens beside readers only, go on as the sharing says.
TEST(LogStreamSharing, NoOpenEmptiesAFileAnotherWriterHolds) {
    struct Case {
        uint16_t First, Second;
        TOutcome Outcome;
    };
    const Case Cases[] = {
        {0x3042, 0x3042, TOutcome::CreateError}, // a second run's log on the same name
        {0x3041, 0x3072, TOutcome::CreateError}, // a write-only writer counts as well
        {0x3042, 0x2042, TOutcome::Opens},       // open always empties nothing
        {0x3042, 0x0040, TOutcome::Opens},       // a reader
        {0x0040, 0x3042, TOutcome::Opens},       // beside a reader the file may be replaced
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << C.First << " then 0x" << C.Second);
        TScratchDir Dir;
        const std::string Name = Dir.File("run.csv");
        WriteFile(Name, "rows\r\n");
        TLogStream First(Name, C.First & 0x0FFF); // opened as it stands
        try {
            TLogStream Second(Name, C.Second);
            EXPECT_EQ(C.Outcome, TOutcome::Opens);
        } catch (const EFCreateError& E) {
            EXPECT_EQ(C.Outcome, TOutcome::CreateError);
            EXPECT_EQ(E.Message(), "Cannot create file " + Name + ": another run is writing it");
        }
        const bool Emptied = C.Outcome == TOutcome::Opens && (C.Second & 0x3000) == 0x3000;
        EXPECT_EQ(ReadFile(Name), Emptied ? "" : "rows\r\n");
    }
}

TEST(LogStream, ReadSeekAndSize) {
    TScratchDir Dir;
    TLogStream Stream(Dir.File("data.bin"), 0x3042);
    ASSERT_EQ(Stream.Write("hello world", 11), 11);
    EXPECT_EQ(Stream.Position(), 11);
    EXPECT_EQ(Stream.Seek(0, 2), 11);
    EXPECT_EQ(Stream.Seek(-5, 2), 6);
    EXPECT_EQ(Stream.Seek(-6, 1), 0);
    EXPECT_EQ(Stream.Seek(6, 0), 6);
    char Buffer[16] = {};
    EXPECT_EQ(Stream.Read(Buffer, sizeof Buffer), 5);
    EXPECT_EQ(std::string(Buffer, 5), "world");
    EXPECT_EQ(Stream.Read(Buffer, sizeof Buffer), 0); // end of file
    // Failed moves answer -1 and leave the position where it was.
    EXPECT_EQ(Stream.Seek(0, 3), -1);
    EXPECT_EQ(Stream.Seek(-1, 0), -1);
    EXPECT_EQ(Stream.Seek(INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(Stream.Seek(1, 1), -1); // beyond what a 32-bit position can tell
    EXPECT_EQ(Stream.Seek(0, 1), INT32_MAX);
    Stream.Seek(8, 0);
    Stream.SetSize(5);
    EXPECT_EQ(Stream.Size(), 5);
    EXPECT_EQ(Stream.Position(), 5);
    Stream.SetSize(20); // growing pads with zeros
    EXPECT_EQ(ReadFile(Dir.File("data.bin")), std::string("hello") + std::string(15, '\0'));
}

TEST(LogStream, SetSizeFailuresRaiseTheSystemError) {
    TScratchDir Dir;
    const std::string Name = Dir.File("data.bin");
    WriteFile(Name, "0123456789");
    struct Case {
        uint16_t Mode;
        int32_t NewSize;
    };
    // Read-only: ftruncate refuses (EINVAL); negative: the seek fails (EINVAL).
    for (const Case C : {Case{0x0040, 5}, Case{0x0042, -1}}) {
        TLogStream Stream(Name, C.Mode);
        try {
            Stream.SetSize(C.NewSize);
            ADD_FAILURE() << "no EWin32Error for size " << C.NewSize;
        } catch (const EWin32Error& E) {
            EXPECT_EQ(E.Message(), "Win32 Error.  Code: " + std::to_string(EINVAL) + ".\n" +
                                       std::strerror(EINVAL));
            EXPECT_EQ(E.SystemError(), EINVAL);
        }
    }
    EXPECT_EQ(ReadFile(Name), "0123456789");
}

TEST(LogStream, CancelOnAFileLeavesItAsItWas) {
    TScratchDir Dir;
    TLogStream Stream(Dir.File("log.csv"), 0x3042);
    Stream.WriteString("kept\r\n");
    Stream.Cancel();
    EXPECT_EQ(WriteError(Stream, "refused\r\n"), ECANCELED);
    EXPECT_EQ(ReadFile(Dir.File("log.csv")), "kept\r\n");
    EXPECT_EQ(Stream.Position(), 6);
}

} // namespace
