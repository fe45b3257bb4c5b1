// libFuzzer's entry point (scripts/fuzz-log builds it with clang's -fsanitize=fuzzer).

#include "logfile/ParserFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzLogReader(Data, Size);
    return 0;
}
