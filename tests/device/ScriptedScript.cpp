/*
 * Parses a text script line by line into a TScriptedLibrary's fields, and formats a recorded call
 * as one line of text for the call log. Each line is a directive word followed by operands
 * separated by whitespace, and blank lines are skipped. A malformed line throws
 * std::invalid_argument carrying its line number and text. Directives that set a single field
 * overwrite it, while each read line adds one more queued answer.
 */
#include "device/ScriptedScript.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

uint32_t Number(const std::string& Word) {
    char* End = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal. The whole word must be consumed,
    // so 12ab throws.
    const unsigned long Value = std::strtoul(Word.c_str(), &End, 0);
    if (Word.empty() || *End != '\0')
        throw std::invalid_argument("not a number: " + Word);
    return static_cast<uint32_t>(Value);
}

double Real(const std::string& Word) {
    char* End = nullptr;
    const double Value = std::strtod(Word.c_str(), &End);
    if (Word.empty() || *End != '\0')
        throw std::invalid_argument("not a value: " + Word);
    return Value;
}

std::optional<uint32_t> Reported(const std::string& Word) {
    // A dash leaves the value unscripted, so the real name length or scan count is reported.
    if (Word == "-")
        return std::nullopt;
    return Number(Word);
}

std::string Next(std::istringstream& Line) {
    std::string Word;
    if (!(Line >> Word))
        throw std::invalid_argument("a word is missing");
    return Word;
}

// An optional count at the end of the line; none: 0.
uint64_t Spared(std::istringstream& Line) {
    std::string Word;
    return Line >> Word ? Number(Word) : 0;
}

void LoadLine(TScriptedLibrary& Library, const std::string& Text) {
    std::istringstream Line(Text);
    std::string Directive;
    if (!(Line >> Directive))
        return;
    if (Directive == "mask") {
        Library.Mask = Number(Next(Line));
    } else if (Directive == "device") {
        TScriptedDevice Device;
        Device.Index = Number(Next(Line));
        Device.ProductID = Number(Next(Line));
        Device.QueryStatus = Number(Next(Line));
        Device.ReportedNameLength = Reported(Next(Line));
        // Only one separator is dropped; the rest of the line, inner spaces included, becomes the
        // name.
        if (Line.peek() == ' ')
            Line.get();
        std::getline(Line, Device.Name);
        Library.Devices.push_back(Device);
        // The name took the rest of the line, so the check for surplus words below is skipped.
        return;
    } else if (Directive == "close-status") {
        Library.CloseStatus = Number(Next(Line));
    } else if (Directive == "clear-status") {
        Library.ClearStatus = Number(Next(Line));
    } else if (Directive == "set-config-status") {
        Library.SetConfigStatus = Number(Next(Line));
    } else if (Directive == "ring-start-status") {
        Library.RingStartStatus = Number(Next(Line));
    } else if (Directive == "end-status") {
        Library.EndStatus = Number(Next(Line));
    } else if (Directive == "end-io-status") {
        Library.EndIOStatus = Number(Next(Line));
    } else if (Directive == "read" || Directive == "every-read") {
        TScriptedRead Read;
        Read.Status = Number(Next(Line));
        Read.ReportedCount = Reported(Next(Line));
        std::string Word;
        // Scans follow as triples of Volts0, Volts1 and Ticks. For example, read 0 - 1 2 3 4 5 6
        // queues two scans, and a partial triple throws through Next.
        while (Line >> Word) {
            TScanRecord Scan;
            Scan.Volts0 = Real(Word);
            Scan.Volts1 = Real(Next(Line));
            Scan.Ticks = Real(Next(Line));
            Read.Scans.push_back(Scan);
        }
        if (Directive == "read")
            Library.Reads.push_back(std::move(Read));
        else
            Library.EveryRead = std::move(Read);
    } else if (Directive == "crash") {
        Library.CrashIn = Next(Line);
        // For example, crash ADC_ReadData 2 lets two reads through and crashes in the third.
        Library.CrashSpared = Spared(Line);
    } else if (Directive == "hang") {
        Library.HangIn = Next(Line);
        Library.HangSpared = Spared(Line);
    } else {
        throw std::invalid_argument("no such directive: " + Directive);
    }
    std::string Rest;
    // Every other directive takes a fixed number of words, so anything left over is an error.
    if (Line >> Rest)
        throw std::invalid_argument("more than the directive takes: " + Rest);
}

} // namespace

void LoadScript(TScriptedLibrary& Library, const std::string& Text) {
    std::istringstream Lines(Text);
    std::string Line;
    for (int Number = 1; std::getline(Lines, Line); ++Number) {
        try {
            LoadLine(Library, Line);
        } catch (const std::invalid_argument& Error) {
            // Lines are counted from 1, and the message keeps the cause from LoadLine.
            throw std::invalid_argument("script line " + std::to_string(Number) + " (" + Line +
                                        "): " + Error.what());
        }
    }
}

std::string DescribeCall(const TScriptedCall& Call) {
    std::string Text = Call.Function;
    for (const uint64_t Arg : Call.Args)
        Text += " " + (Arg == ScriptedNullPointer ? std::string("null") : std::to_string(Arg));
    if (Call.Function == "ADC_SetConfig" || Call.Function == "ADC_ReadData") {
        Text += " config";
        // A null configuration block was recorded as empty, and prints as config null.
        if (Call.Config.empty())
            Text += " null";
        for (const uint8_t Byte : Call.Config)
            Text += " " + std::to_string(Byte);
    }
    if (Call.Function == "ADC_ReadData") {
        char Timeout[40];
        // %.17g prints enough digits to give back the exact double, so 0.1 appears as
        // 0.10000000000000001.
        std::snprintf(Timeout, sizeof Timeout, " timeout %.17g", Call.Timeout);
        Text += Timeout;
    }
    if (Call.Function == "QueryDeviceInfo" && Call.NullExtras)
        Text += " null-extras";
    return Text;
}
