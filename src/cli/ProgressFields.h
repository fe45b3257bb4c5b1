#pragma once

// The pieces of a progress line: its fields, each giving way by its rank when the line is too
// wide for the terminal, the elapsed time and the bar towards a limit.

#include <chrono>
#include <string>
#include <vector>

struct TProgressField {
    std::string Text;
    // When the line is too wide, the fields of rank 1 go first, then those of rank 2, and so on;
    // 0: never.
    int Rank = 0;
    const char* Before = "  "; // between it and the field before
};

// The fields joined in their order, leaving out those of the lowest ranks until the line has at
// most Columns characters (each UTF-8 sequence one) or nothing more may go; 0: no limit.
std::string JoinProgressFields(const std::vector<TProgressField>& Fields, size_t Columns);

// "1:02:05": hours, minutes and seconds.
std::string ElapsedText(std::chrono::nanoseconds Elapsed);

// "[######....]  60%" for a Fraction of 0 to 1.
std::string ProgressBar(double Fraction);
