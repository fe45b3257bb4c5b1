#pragma once

// A fresh directory under the test temp dir, removed with everything in it at the end of the
// test, and the few file helpers the suites share.

#include <filesystem>
#include <string>

class TScratchDir {
  public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string File(const std::string& Name) const { return (FPath / Name).string(); }
    const std::filesystem::path& Path() const noexcept { return FPath; }

  private:
    std::filesystem::path FPath;
};

std::string ReadFile(const std::filesystem::path& Path);
void WriteFile(const std::filesystem::path& Path, const std::string& Content);
