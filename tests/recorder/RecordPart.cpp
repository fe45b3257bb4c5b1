// A user's --on-close program, for the tests: appends "<number of arguments>|<first argument>"
// to closed.txt in its current folder, and fails with status 3 for the second part. A program
// rather than a script, so that the same test runs where no shell is (Windows), and sees the
// arguments as the system's own splitting hands them over.

#include <fstream>
#include <string>

int main(int Count, char** Arguments) {
    const std::string First = Count > 1 ? Arguments[1] : "";
    std::ofstream("closed.txt", std::ios::app | std::ios::binary)
        << Count - 1 << '|' << First << '\n';
    return First.ends_with("_0002.csv") ? 3 : 0;
}
