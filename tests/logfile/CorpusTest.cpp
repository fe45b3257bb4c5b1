// What the fuzzer kept (tests/logfile/corpus) fed to the reader again in every test run, without
// clang: each file as the fuzz target reads it.

#include "logfile/ParserFuzz.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#ifndef CORPUS_DIR
#error "CORPUS_DIR must name the fuzz corpus"
#endif

TEST(FuzzCorpus, EveryFileReadsWithoutFault) {
    size_t Files = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(CORPUS_DIR)) {
        if (!Entry.is_regular_file())
            continue;
        std::ifstream In(Entry.path(), std::ios::binary);
        const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
        SCOPED_TRACE(Entry.path().filename().string());
        FuzzLogReader(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
        ++Files;
    }
    if (Files == 0)
        GTEST_SKIP() << "the corpus " << CORPUS_DIR << " is empty";
}
