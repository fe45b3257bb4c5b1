// One ADC_ReadData of 42 scans, the program's read, timed call by call in process and through
// the device host, side by side in one run: the host's price per read.
//   hosted_round_trip [ROUNDS]
// The scripted library answers every read with 42 scans in both cases; the rounds alternate in
// blocks between the two, so that a machine that gets busier meanwhile weighs on both alike.

#include "device/ScriptedScript.h"
#include "devicehost/HostedLibrary.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::string Script() {
    std::string Text = "every-read 0 -";
    for (int I = 0; I < 42; ++I)
        Text += " " + std::to_string(I * 0.001) + " " + std::to_string(-I * 0.001) + " " +
                std::to_string(I * 32000);
    return Text + "\n";
}

// Rounds more reads through Library, each one's time in microseconds added to Times.
void Measure(const TVordaxLibrary& Library, int Rounds, std::vector<double>& Times) {
    std::vector<TScanRecord> Scans(42);
    uint8_t Config[2] = {0, 0};
    for (int I = 0; I < Rounds; ++I) {
        uint32_t Count = 42;
        const auto Started = TClock::now();
        const uint32_t Status = Library.ADC_ReadData(0, Config, &Count, Scans.data(), 0.015);
        const auto Took = TClock::now() - Started;
        if (Status != 0 || Count != 42) {
            std::fprintf(stderr, "a read failed: status %u, %u scans\n", Status, Count);
            std::exit(1);
        }
        Times.push_back(std::chrono::duration<double, std::micro>(Took).count());
    }
}

struct TSummary {
    double Median, P99, Max;
};

TSummary Summarise(std::vector<double> Times) {
    std::sort(Times.begin(), Times.end());
    const auto At = [&](double Fraction) {
        return Times[std::min(Times.size() - 1, size_t(Fraction * double(Times.size())))];
    };
    return {At(0.5), At(0.99), Times.back()};
}

} // namespace

int main(int argc, char** argv) {
    const int Rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int Blocks = 10;
    const std::string Text = Script();

    TScriptedLibrary Local;
    LoadScript(Local, Text);
    Local.OnCall = [&Local](const TScriptedCall&) { Local.Calls.clear(); };

    TScratchDir Dir;
    WriteFile(Dir.File("script"), Text);
    THostedOptions Options;
    Options.HostPath = DEVICE_HOST_PATH;
    Options.LibraryPath = SCRIPTED_LIBRARY_PATH;
    Options.Environment = {"QUESTROVIA_TEST_SCRIPT=" + Dir.File("script")};
    THostedLibrary Hosted(Options);

    std::vector<double> InProcess, ThroughHost;
    // A warm-up of each, not counted.
    Measure(Local.Table(), 200, InProcess);
    Measure(Hosted.Table(), 200, ThroughHost);
    InProcess.clear();
    ThroughHost.clear();
    for (int Block = 0; Block < Blocks; ++Block) {
        Measure(Local.Table(), Rounds / Blocks, InProcess);
        Measure(Hosted.Table(), Rounds / Blocks, ThroughHost);
    }

    const TSummary A = Summarise(InProcess), B = Summarise(ThroughHost);
    std::printf("ADC_ReadData of 42 scans, %zu calls each (µs)\n", InProcess.size());
    std::printf("%-12s %10s %10s %10s\n", "", "median", "p99", "max");
    std::printf("%-12s %10.2f %10.2f %10.1f\n", "in process", A.Median, A.P99, A.Max);
    std::printf("%-12s %10.2f %10.2f %10.1f\n", "hosted", B.Median, B.P99, B.Max);
    std::printf("hosted p99 %s the target of 200 µs\n", B.P99 <= 200 ? "meets" : "misses");
    return 0;
}
