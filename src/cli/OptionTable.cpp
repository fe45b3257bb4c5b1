/*
 * Reads a command line against a table of options. Each argument is sorted into an operand, the
 * "--" end mark, a long option or short ones, the entry found by linear search, and its Set called
 * with the value. Reading stops at the first message from Set, Operand or the parser, which is
 * returned.
 */
#include "cli/OptionTable.h"

#include <optional>

namespace {

const TOption* FindLong(const TOptionTable& Table, const std::string& Name) {
    // When two entries share a name, the first one wins.
    for (const TOption& Option : Table)
        if (Name == Option.Long)
            return &Option;
    return nullptr;
}

const TOption* FindShort(const TOptionTable& Table, char Name) {
    for (const TOption& Option : Table)
        if (Option.Short != 0 && Option.Short == Name)
            return &Option;
    return nullptr;
}

} // namespace

std::string Quoted(const std::string& Text) {
    // No escaping: a quote inside Text stays as it is.
    return "'" + Text + "'";
}

std::string ApplyOptions(const TOptionTable& Table, const std::vector<std::string>& Arguments,
                         const std::function<std::string(const std::string&)>& Operand,
                         const TOptionGrammar& Grammar) {
    std::string Error;
    bool OptionsEnded = false;
    for (size_t I = 0; I < Arguments.size() && Error.empty(); ++I) {
        const std::string& Argument = Arguments[I];
        // The value of an option, from the rest of its argument or from the next one.
        const auto TakeValue = [&](const TOption& Option, const std::string& Named,
                                   std::optional<std::string> Attached) {
            if (!Attached) {
                if (I + 1 >= Arguments.size())
                    return "option " + Named + " needs a value";
                Attached = Arguments[++I];
            }
            return Option.Set(*Attached, Named);
        };
        const auto ShortNamed = [&](const TOption& Option, char Typed) {
            return Grammar.ShortNamedAsTyped ? std::string("-") + Typed : "--" + Option.Long;
        };

        // "-" and an empty argument both land here, being shorter than two characters.
        if (OptionsEnded || Argument == "-" || Argument.size() < 2 || Argument[0] != '-') {
            Error = Operand(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument.starts_with("--")) {
            const size_t Equals = Argument.find('=');
            // For "--output=a.csv" Equals is 8, so Name is "output" and the value "a.csv";
            // "--output=" gives an empty value rather than taking the next argument.
            const std::string Name =
                Argument.substr(2, Equals == std::string::npos ? Equals : Equals - 2);
            const std::string Named = "--" + Name;
            const TOption* Option = FindLong(Table, Name);
            if (!Option)
                Error = "unknown option " + Quoted(Named);
            else if (!Option->TakesValue && Equals != std::string::npos)
                Error = "option " + Named + " takes no value";
            else if (!Option->TakesValue)
                Error = Option->Set({}, Named);
            else
                Error = TakeValue(*Option, Named,
                                  Equals == std::string::npos
                                      ? std::nullopt
                                      : std::optional(Argument.substr(Equals + 1)));
        } else if (!Grammar.GroupedShortOptions) {
            const TOption* Option = FindShort(Table, Argument[1]);
            // In this mode "-qx" with a flag q is refused whole and quoted as typed.
            if (!Option || (!Option->TakesValue && Argument.size() > 2))
                Error = "unknown option " + Quoted(Argument);
            else if (!Option->TakesValue)
                Error = Option->Set({}, ShortNamed(*Option, Argument[1]));
            else
                Error = TakeValue(*Option, ShortNamed(*Option, Argument[1]),
                                  Argument.size() > 2 ? std::optional(Argument.substr(2))
                                                      : std::nullopt);
        } else {
            for (size_t At = 1; At < Argument.size() && Error.empty(); ++At) {
                const TOption* Option = FindShort(Table, Argument[At]);
                if (!Option) {
                    Error = "unknown option " + Quoted(std::string("-") + Argument[At]);
                } else if (!Option->TakesValue) {
                    Error = Option->Set({}, ShortNamed(*Option, Argument[At]));
                } else {
                    // The rest of the argument, if any, is this option's value: "-qn5" sets q,
                    // then n with "5".
                    Error =
                        TakeValue(*Option, ShortNamed(*Option, Argument[At]),
                                  At + 1 < Argument.size() ? std::optional(Argument.substr(At + 1))
                                                           : std::nullopt);
                    // Without this stop the characters of the value would be read as further short
                    // options.
                    break;
                }
            }
        }
    }
    return Error;
}
