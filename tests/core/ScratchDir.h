#pragma once

// A fresh directory under the test temp dir, removed with everything in it at the end of the
// test, and the few file helpers the stream and writer tests share.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

class TScratchDir {
  public:
    TScratchDir() {
        std::string Template = testing::TempDir() + "questrovia-XXXXXX";
        if (!mkdtemp(Template.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = Template;
    }
    ~TScratchDir() {
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string File(const std::string& Name) const { return (FPath / Name).string(); }

  private:
    std::filesystem::path FPath;
};

inline std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Content;
}

// Entries of a /proc/self directory: open descriptors ("fd") or running threads ("task").
inline int CountProcEntries(const char* What) {
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry :
         std::filesystem::directory_iterator(std::string("/proc/self/") + What))
        ++Count;
    return Count;
}
