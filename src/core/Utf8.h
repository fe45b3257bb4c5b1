#pragma once

// What is well-formed UTF-8, in one place: the log tool's names shown to a terminal and the
// broker's topics are both held to it.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at Text[At], with its code
// point in Code; 0 where none starts there: a byte that starts no sequence, a sequence cut short,
// an overlong form, a surrogate or a code point past U+10FFFF.
size_t Utf8SequenceAt(std::string_view Text, size_t At, uint32_t& Code);
