// One table read by both grammars: getopt's grouped short flags, named as typed (the recorder's),
// and short options that stand alone, named by their long names (questrovia-log's).

#include "cli/OptionTable.h"

#include <gtest/gtest.h>

namespace {

// What the options were set to, in order: "name=value as Named", and the operands as "operand".
struct TRecord {
    // Each entry is one value an option handler accepted, in the order the handlers ran. The
    // operand callback pushes operands into the same vector, so options and operands interleave as
    // they were parsed.
    std::vector<std::string> Seen;

    TOptionTable Table() {
        // Record(Name) builds a handler that captures the option's fixed name. The handler returns
        // an empty string to accept a value, and a nonempty one as the error ApplyOptions reports.
        // "bad" is refused before anything is recorded, which BadValueStops relies on.
        const auto Record = [this](const char* Name) {
            return [this, Name](const std::string& Value, const std::string& Named) {
                if (Value == "bad")
                    return "bad value for " + Named;
                // Named is the spelling ApplyOptions passes, so each entry shows the grammar in
                // use: "-q" when short options are named as typed, "--quiet" otherwise.
                Seen.push_back(std::string(Name) + "=" + Value + " as " + Named);
                return std::string();
            };
        };
        // Each row gives the long name, the short letter, whether a value is needed, and the
        // handler. "from" has short letter 0, so only --from reaches it.
        return {{"quiet", 'q', false, Record("quiet")},
                {"list", 'l', false, Record("list")},
                {"output", 'o', true, Record("output")},
                {"from", 0, true, Record("from")}};
    }
};

struct TGrammarCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool Grouped;
    std::vector<std::string> Seen;
    std::string Error;
};

class OptionGrammar : public ::testing::TestWithParam<TGrammarCase> {};

TEST_P(OptionGrammar, TakesArgumentsApartAndNamesWhatIsWrong) {
    const TGrammarCase& Case = GetParam();
    TRecord Record;
    const std::string Error =
        ApplyOptions(Record.Table(), Case.Arguments,
                     [&](const std::string& Operand) {
                         if (Operand == "stray")
                             return "unexpected argument " + Quoted(Operand);
                         Record.Seen.push_back(Operand);
                         return std::string();
                     },
                     {.GroupedShortOptions = Case.Grouped, .ShortNamedAsTyped = Case.Grouped});
    EXPECT_EQ(Error, Case.Error);
    // Seen is compared even when an error is expected. This checks that options before the failing
    // one were applied and nothing after it was, as in UnknownInAGroup and BadValueStops.
    EXPECT_EQ(Record.Seen, Case.Seen);
}

// The final lambda names each instantiated test after Case.Name, so a failure points at its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionGrammar,
    ::testing::Values(
        TGrammarCase{"LongValues",
                     {"--from", "1", "--output=x", "--quiet"},
                     true,
                     {"from=1 as --from", "output=x as --output", "quiet= as --quiet"},
                     ""},
        TGrammarCase{"GroupedFlagsAndJoinedValue",
                     {"-ql", "-qox"},
                     true,
                     {"quiet= as -q", "list= as -l", "quiet= as -q", "output=x as -o"},
                     ""},
        TGrammarCase{"UnknownInAGroup", {"-qx"}, true, {"quiet= as -q"}, "unknown option '-x'"},
        TGrammarCase{"AloneShortNamedLong",
                     {"-q", "-ox", "-o", "y"},
                     false,
                     {"quiet= as --quiet", "output=x as --output", "output=y as --output"},
                     ""},
        TGrammarCase{"AloneNoGroup", {"-ql"}, false, {}, "unknown option '-ql'"},
        TGrammarCase{
            "OperandsAndTheEndOfOptions", {"a", "-", "--", "-q"}, true, {"a", "-", "-q"}, ""},
        TGrammarCase{"StrayOperand", {"stray"}, true, {}, "unexpected argument 'stray'"},
        TGrammarCase{"UnknownLong", {"--bogus=1"}, true, {}, "unknown option '--bogus'"},
        TGrammarCase{"FlagWithValue", {"--quiet=1"}, false, {}, "option --quiet takes no value"},
        TGrammarCase{
            "MissingValueTyped", {"-q", "-o"}, true, {"quiet= as -q"}, "option -o needs a value"},
        TGrammarCase{"MissingValueLong", {"-o"}, false, {}, "option --output needs a value"},
        TGrammarCase{"BadValueStops", {"--from", "bad", "-q"}, true, {}, "bad value for --from"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
