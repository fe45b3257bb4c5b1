// questrovia-log on a name only a POSIX file system takes: a newline and a byte that is not UTF-8
// are shown escaped, in quotes, never raw to the terminal.

#include "core/CsvFormat.h"
#include "logtool/LogToolMain.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace {

TEST(LogToolPosix, ANameWithControlCharactersOrBadUtf8IsShownEscaped) {
    TScratchDir Dir;
    std::string Log = CsvHeader('.');
    for (uint32_t I = 1; I <= 100; ++I)
        AppendCsvRow(Log, I * 1000, 1, 2, '.');
    const std::string Name = (Dir.Path() / "a\nb\xFF.csv").string();
    WriteFile(Name, Log);

    std::string Out, Err;
    TLogToolIO IO;
    IO.Out = [&](std::string_view Bytes) { Out += Bytes; };
    IO.Err = [&](std::string_view Bytes) { Err += Bytes; };
    EXPECT_EQ(LogToolMain({"questrovia-log", "check", Name}, IO), 0) << Out << Err;
    EXPECT_NE(Out.find("a\\nb\\xFF.csv\": point form"), std::string::npos) << Out;
    EXPECT_NE(Out.find("  clean\n"), std::string::npos) << Out;
    EXPECT_EQ(Out.find('\xFF'), std::string::npos) << "a raw byte reached the terminal";
    EXPECT_EQ(Err, "");
}

} // namespace
