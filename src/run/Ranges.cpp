#include "run/Ranges.h"

#include <string>

std::optional<int> ParseRange(std::string_view Text) {
    if (Text.size() == 1 && Text[0] >= '0' && Text[0] <= '7')
        return Text[0] - '0';
    // Brought to the form of RangeNames: the sign spelt as ±, the unit upper case.
    std::string Name(Text);
    for (const std::string_view Plus : {std::string_view("+-"), std::string_view("\xB1")})
        if (Name.starts_with(Plus))
            Name = "\u00B1" + Name.substr(Plus.size());
    if (Name.ends_with('v'))
        Name.back() = 'V';
    for (size_t Code = 0; Code < RangeNames.size(); ++Code)
        if (Name == RangeNames[Code])
            return static_cast<int>(Code);
    return std::nullopt;
}
