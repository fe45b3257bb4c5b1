// Log naming against what POSIX file systems have: symbolic links (dangling ones count as taken
// names and are never written through) and folders without write permission.

#include "core/Exceptions.h"
#include "core/LogNaming.h"
#include "support/FixedTime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(FileExists, SeesFilesAndDanglingLinks) {
    namespace fs = std::filesystem;
    char Template[] = "/tmp/questrovia-naming-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const fs::path Dir = Template;
    std::ofstream(Dir / "Log 20240501_090503.csv") << "x";
    fs::create_symlink(Dir / "missing", Dir / "dangling");

    EXPECT_TRUE(FileExists((Dir / "Log 20240501_090503.csv").string()));
    EXPECT_TRUE(FileExists((Dir / "dangling").string()));
    EXPECT_TRUE(FileExists(Dir.string()));
    EXPECT_FALSE(FileExists((Dir / "missing").string()));
    EXPECT_EQ(ChooseLogFileName(TLogNaming::Timestamped, "", FixedTime(),
                                [&](const std::string& Name) { return FileExists(Dir / Name); }),
              "Log 20240501_090503_2.csv");
    fs::remove_all(Dir);
}

// Run in a directory of its own, also the current one, as a program's time-stamped logs are.
TEST(CreateTimestampedLog, CreatesTheFirstFreeNameNewAndLeavesEveryOtherFileAlone) {
    namespace fs = std::filesystem;
    char Template[] = "/tmp/questrovia-create-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const fs::path Dir = Template;
    const fs::path OldDir = fs::current_path();
    fs::current_path(Dir);
    std::ofstream("Log 20240501_090503.csv") << "first";
    std::ofstream("Log 20240501_090503_2.csv") << "second";
    fs::create_symlink(Dir / "elsewhere", "Log 20240501_090503_3.csv");

    {
        const std::unique_ptr<TLogStream> Log = CreateTimestampedLog(FixedTime());
        EXPECT_EQ(Log->FileName(), "Log 20240501_090503_4.csv");
        Log->WriteString("fourth");
    }
    std::ifstream First("Log 20240501_090503.csv"), Second("Log 20240501_090503_2.csv"),
        Fourth("Log 20240501_090503_4.csv");
    std::string Text;
    EXPECT_TRUE(First >> Text && Text == "first");
    EXPECT_TRUE(Second >> Text && Text == "second");
    EXPECT_TRUE(Fourth >> Text && Text == "fourth");
    EXPECT_FALSE(fs::exists(Dir / "elsewhere")) << "created through the link";

    // A folder that takes no new file is the error it always was.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(".", W_OK) == 0) {
        // Root writes anywhere.
    } else {
        EXPECT_THROW(CreateTimestampedLog(FixedTime()), EFCreateError);
    }
    fs::permissions(Dir, fs::perms::owner_all);
    fs::current_path(OldDir);
    fs::remove_all(Dir);
}

} // namespace
