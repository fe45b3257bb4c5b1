#pragma once

// A program's options as a table, and the one reading of a command line against it. Each program
// keeps its own table (what its options are and what they set); how an argument is taken apart
// into an option and its value, and how that is refused, is the same for all of them.

#include <functional>
#include <string>
#include <vector>

struct TOption {
    std::string Long; // without the leading "--"
    char Short = 0;   // 0: none
    bool TakesValue = false;
    // Applies the option with its Value (empty for one that takes none). Named is the option as
    // the messages name it ("-t", "--duration"). Returns what is wrong with the value, or empty.
    std::function<std::string(const std::string& Value, const std::string& Named)> Set;
};

using TOptionTable = std::vector<TOption>;

// Where the programs' command lines differ.
struct TOptionGrammar {
    // Short flags may share one argument ("-ql"), the last one taking the rest of it as its value
    // ("-qn5"), as getopt has it. Otherwise a short option stands alone in its argument, with its
    // value joined to it or in the next one ("-oOUT", "-o OUT"), and an argument with anything
    // more is unknown as a whole.
    bool GroupedShortOptions = true;
    // Messages name a short option as typed ("-t"); otherwise by its long name ("--output").
    bool ShortNamedAsTyped = true;
};

// Applies the options of Arguments in order, each through its entry of Table. Long options take
// their value after "=" or as the next argument; short ones joined or as the next argument. "--"
// ends the options. Every other argument that does not start with "-" ("-" itself among them,
// and everything after "--") goes to Operand, which returns what is wrong with it. Returns the
// first thing wrong, naming the option or argument; empty when nothing is.
std::string ApplyOptions(const TOptionTable& Table, const std::vector<std::string>& Arguments,
                         const std::function<std::string(const std::string&)>& Operand,
                         const TOptionGrammar& Grammar = {});

// An argument as the messages quote it: 'Text'.
std::string Quoted(const std::string& Text);
