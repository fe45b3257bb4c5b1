/*
 * Creates a uniquely named scratch directory under the test temp directory, deletes it with
 * everything inside when the object is destroyed, and reads or writes whole files as raw bytes.
 * The constructor draws random names until create_directory reports that it made a new folder, and
 * that folder becomes the one the destructor removes.
 */
#include "support/ScratchDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

TScratchDir::TScratchDir() {
    // A name nobody else holds, made by creating it: create_directory says whether it was new.
    static std::mt19937_64 Names{std::random_device{}()};
    const std::filesystem::path Base = testing::TempDir();
    // Up to 100 names are tried. A false return with no error means the name is already taken, so
    // the loop draws another.
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        std::filesystem::path Candidate =
            Base / ("questrovia-" + std::to_string(Names() % 1000000000));
        std::error_code Error;
        if (std::filesystem::create_directory(Candidate, Error)) {
            FPath = std::move(Candidate);
            return;
        }
        // A real error, such as a missing or unwritable base, ends the search at once instead of
        // retrying.
        if (Error)
            throw std::system_error(Error, "cannot create a scratch folder in " + Base.string());
    }
    throw std::runtime_error("no free scratch folder name in " + Base.string());
}

TScratchDir::~TScratchDir() {
    std::error_code Ignored;
    // Errors are ignored so the destructor never throws.
    std::filesystem::remove_all(FPath, Ignored);
}

std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& Path, const std::string& Content) {
    // Truncation replaces any earlier content, and binary mode writes the bytes unchanged.
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Content;
}
