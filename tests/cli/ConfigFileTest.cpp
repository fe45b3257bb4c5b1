// A configuration file's lines as the options they stand for.

#include "cli/ConfigFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigLines, ReadLongOptionsWithOrWithoutDashesAndKeepSpacesInValues) {
    // Blank lines and lines starting with '#', even indented, give nothing; a key and its value
    // may be split by spaces or '=', with both ends and a trailing carriage return trimmed.
    const std::vector<TConfigLine> Lines = ConfigLines("# rig 1\n"
                                                       "\n"
                                                       "  output  /srv/rig 1/run.csv  \r\n"
                                                       "--split=1h\n"
                                                       "keep = 3\n"
                                                       "force\n"
                                                       "output t.csv # the file\n"
                                                       "output run#2.csv\t#\there\n"
                                                       "  # indented\n"
                                                       "publish mqtt://broker/lab/rig1");
    std::vector<std::pair<unsigned, std::string>> Got;
    // Number is the line's place in the text counting from 1, so skipped lines still count.
    for (const TConfigLine& Line : Lines)
        Got.emplace_back(Line.Number, Line.Argument);
    // A '#' ends the value only after whitespace, so run#2.csv stays whole; a bare key such as
    // force becomes a flag.
    EXPECT_EQ(Got, (std::vector<std::pair<unsigned, std::string>>{
                       {3, "--output=/srv/rig 1/run.csv"},
                       {4, "--split=1h"},
                       {5, "--keep=3"},
                       {6, "--force"},
                       {7, "--output=t.csv"},
                       {8, "--output=run#2.csv"},
                       {10, "--publish=mqtt://broker/lab/rig1"}}));
}

} // namespace
