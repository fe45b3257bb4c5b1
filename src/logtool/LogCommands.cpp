/*
 * Carries out the log tool's check, stats and cut commands on logs read through ReadLog. CheckLog
 * builds one report per file from the log's summary, breaks and bad lines and rates it Done,
 * Problems or Unreadable, and CheckLogs keeps the worst of these. Stats and cut share
 * ReadSelection, which reads the first file and turns --from and --to into a row range through
 * SelectRows and Resolve. ShowStats prints that range's channel statistics as a table or as JSON.
 * CutLog refuses to write over its input, or over an existing file without --force, before
 * exporting the rows.
 */
#include "logtool/LogCommands.h"

#include "core/Exceptions.h"
#include "core/LogStream.h"
#include "logfile/ShownName.h"
#include "logfile/SpanExport.h"
#include "logtool/NumberText.h"
#include "logtool/ReadProgress.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

// In channel order: index C here names TSpanStats::Channels[C] in both the table and the JSON.
const char* const ChannelNames[2] = {"A/D 0", "A/D 1"};

// What messages call a FILE argument.
std::string Shown(const std::string& Name) {
    // "-" is the name under which ReadLog reads standard input.
    return Name == "-" ? "standard input" : ShownName(Name);
}

std::string Plural(uint64_t Count, const std::string& One, const std::string& Many) {
    // Plural(1, "row", "rows") gives "1 row", and Plural(0, ...) gives "0 rows".
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// "1.234 s (@1234000)": where a time is, from the first row and as the file prints it.
std::string Place(const TLogFile& Log, int64_t Time, int64_t FirstTime) {
    return Seconds(Time - FirstTime) + " (" + Stamp(Log.StampAt(Time)) + ")";
}

TLogToolStatus Worse(TLogToolStatus A, TLogToolStatus B) {
    // The status with the higher value wins. CheckLogs folds every file through this, so the order
    // of TLogToolStatus's values is what ranks them.
    return static_cast<int>(A) > static_cast<int>(B) ? A : B;
}

// One log's check: its report on standard output; whether it is clean.
TLogToolStatus CheckLog(const std::string& Name, const TLogToolOptions& Options,
                        const TLogToolIO& IO) {
    std::unique_ptr<TLogFile> Log;
    try {
        Log = ReadLog(Name, Options, IO);
    } catch (const Exception& Error) {
        Say(IO, Error.Message());
        return TLogToolStatus::Unreadable;
    }
    const TLogSummary Summary = Log->Summary();
    std::string Report = Shown(Name) + ": " + FormName(Summary.Form) + ", " +
                         Plural(Summary.Rows, "row", "rows") + "\n";
    // A log without rows has no times to show, only its form and row count.
    if (Summary.Rows > 0)
        Report += "  time: " + Stamp(Log->StampAt(Summary.FirstTime)) + " to " +
                  Stamp(Log->StampAt(Summary.LastTime)) + ", " +
                  Seconds(Summary.LastTime - Summary.FirstTime) +
                  (Summary.Segments > 1 ? " in " + std::to_string(Summary.Segments) + " segments"
                                        : std::string()) +
                  "; usual step " +
                  (Summary.Step > 0 ? std::to_string(Summary.Step) + " µs" : "unknown") + "\n";
    uint64_t Gaps = 0;
    uint64_t Backwards = 0;
    uint64_t Resets = 0;
    // Copied once for the loop. Every backward break opens the next segment, so the backward
    // breaks counted so far (Backwards + Resets) index the segment that this one ends.
    const std::vector<TTimeSegment> Segments = Log->Segments();
    for (const TBreak& Break : Log->Breaks()) {
        const std::string At =
            "line " + std::to_string(Break.Line) + ", " + Seconds(Break.Before - Summary.FirstTime);
        const std::string FromTo = Stamp(Break.StampBefore) + " to " + Stamp(Break.StampAfter);
        switch (Break.Kind) {
        case TBreakKind::Gap:
            ++Gaps;
            Report += "  gap at " + At + ": " + FromTo + ", " +
                      Seconds(Break.After - Break.Before) + ", " +
                      Plural(Break.MissingScans, "scan", "scans") + " missing\n";
            break;
        case TBreakKind::Backwards: {
            // The rows after it are a new segment of the time line, which follows on one usual
            // step later. Back to before the first stamp of the segment it ends: the device clock
            // was reset (a restarted device, a second run in the same file).
            const TTimeSegment& Ended = Segments[Backwards + Resets];
            // The distance back in 32 bits: stamps 5000 then 1000 give 4000.
            const uint32_t Back = Break.StampBefore - Break.StampAfter;
            // It is a reset when the clock went back further than the segment has run. Take a
            // segment starting at time 0 with stamp 1000, and a row before at time 3000 (stamp
            // 4000). A new stamp of 500 is back 3500 > 3000, a reset; a new stamp of 2000 is back
            // 2000 ≤ 3000, a step backwards.
            const bool Reset = Back > static_cast<uint64_t>(Break.Before - Ended.Start);
            ++(Reset ? Resets : Backwards);
            Report += std::string(Reset ? "  clock reset at " : "  time goes backwards at ") + At +
                      ": " + FromTo + ", by " + Seconds(Back) +
                      (Reset ? " (before " + Stamp(Ended.Stamp) + ", where its segment began)"
                             : std::string()) +
                      "; segment " + std::to_string(Backwards + Resets + 1) + " starts at " +
                      Seconds(Break.After - Summary.FirstTime) + "\n";
            break;
        }
        // Wraps are reported but counted nowhere, so they never make a log a Problems log.
        case TBreakKind::Wrap:
            Report +=
                "  wrap of the 32-bit time stamp at " + At + ": " + FromTo + " (not a fault)\n";
            break;
        }
    }
    if (Summary.BadLines > 0) {
        Report += "  bad lines: " + std::to_string(Summary.BadLines);
        const std::vector<TBadLine> First = Log->FirstBadLines();
        // FirstBadLines may hold fewer than BadLines. The trailing ", ..." says that more exist
        // than are listed.
        for (size_t I = 0; I < First.size(); ++I)
            Report += (I == 0 ? "; line " : ", line ") + std::to_string(First[I].Line) + " (" +
                      FaultText(First[I].Fault) + ")";
        if (First.size() < Summary.BadLines)
            Report += ", ...";
        Report += "\n";
    }
    if (Summary.PartialBytes > 0)
        Report += "  partial last line: " + Plural(Summary.PartialBytes, "byte", "bytes") +
                  " without a line end\n";
    // Only these kinds of problem turn the status into Problems.
    std::vector<std::string> Problems;
    if (Gaps > 0)
        Problems.push_back(Plural(Gaps, "gap", "gaps"));
    if (Resets > 0)
        Problems.push_back(Plural(Resets, "clock reset", "clock resets"));
    if (Backwards > 0)
        Problems.push_back(Plural(Backwards, "step backwards", "steps backwards"));
    if (Summary.BadLines > 0)
        Problems.push_back(Plural(Summary.BadLines, "bad line", "bad lines"));
    if (Summary.PartialBytes > 0)
        Problems.push_back("a partial last line");
    if (Problems.empty()) {
        Report += "  clean\n";
    } else {
        Report += "  problems: ";
        for (size_t I = 0; I < Problems.size(); ++I)
            Report += (I > 0 ? ", " : "") + Problems[I];
        Report += "\n";
    }
    // The whole report goes out in one call, so the reports of several files never interleave line
    // by line.
    IO.Out(Report);
    return Problems.empty() ? TLogToolStatus::Done : TLogToolStatus::Problems;
}

std::string Padded(const std::string& Text, size_t Width) {
    // Right-aligns Text in Width. Text that is already as wide or wider is kept whole.
    return Text.size() >= Width ? Text : std::string(Width - Text.size(), ' ') + Text;
}

// "1 INF and 2 -INF": a channel's values that are not numbers or infinite; empty for none.
std::string NonFinite(const TChannelStats& S) {
    std::vector<std::string> Parts;
    if (S.NotANumber > 0)
        Parts.push_back(std::to_string(S.NotANumber) + " NAN");
    if (S.PlusInfinite > 0)
        Parts.push_back(std::to_string(S.PlusInfinite) + " INF");
    if (S.MinusInfinite > 0)
        Parts.push_back(std::to_string(S.MinusInfinite) + " -INF");
    std::string Text;
    for (size_t I = 0; I < Parts.size(); ++I)
        Text += (I == 0 ? "" : I + 1 == Parts.size() ? " and " : ", ") + Parts[I];
    return Text;
}

void PrintStats(const TLogFile& Log, const std::string& Name, const TSpanStats& Stats,
                const TLogSummary& Summary, const TLogToolIO& IO) {
    std::string Report = Name + ": " + Plural(Stats.Rows.Count(), "row", "rows");
    // The half-open range is shown as 1-based and inclusive: rows [0, 10) print as "1 to 10".
    if (Stats.Rows.Count() > 0)
        Report += " (" + std::to_string(Stats.Rows.First + 1) + " to " +
                  std::to_string(Stats.Rows.Last) + " of " + std::to_string(Summary.Rows) + "), " +
                  Place(Log, Stats.FirstTime, Summary.FirstTime) + " to " +
                  Place(Log, Stats.LastTime, Summary.FirstTime);
    Report += "\n";
    const std::vector<std::string> Heads = {"channel", "count", "min", "max",
                                            "mean",    "rms",   "std", "p2p"};
    std::vector<std::vector<std::string>> Table = {Heads};
    for (int C = 0; C < 2; ++C) {
        const TChannelStats& S = Stats.Channels[C];
        Table.push_back({ChannelNames[C], std::to_string(S.Count), Number(S.Min), Number(S.Max),
                         Number(S.Mean), Number(S.Rms), Number(S.Std), Number(S.PeakToPeak)});
    }
    // Each column is as wide as its widest cell, heads included. The channel column is
    // left-aligned and every other column is right-aligned.
    std::vector<size_t> Widths(Heads.size(), 0);
    for (const auto& Row : Table)
        for (size_t I = 0; I < Row.size(); ++I)
            Widths[I] = std::max(Widths[I], Row[I].size());
    for (const auto& Row : Table) {
        std::string Line = Row[0] + std::string(Widths[0] - Row[0].size(), ' ');
        for (size_t I = 1; I < Row.size(); ++I)
            Line += "  " + Padded(Row[I], Widths[I]);
        Report += Line + "\n";
    }
    // The count and the figures are of the finite values; the others are said apart.
    for (int C = 0; C < 2; ++C)
        if (const std::string Left = NonFinite(Stats.Channels[C]); !Left.empty())
            Report += std::string(ChannelNames[C]) + ": " + Left + " left out\n";
    IO.Out(Report);
}

void PrintJson(const TSpanStats& Stats, const TLogToolIO& IO) {
    nlohmann::ordered_json Json;
    Json["rows"] = Stats.Rows.Count();
    if (Stats.Rows.Count() > 0) {
        // These are times on the log's time line in µs, not the stamps the file shows. They are
        // null when no rows are selected.
        Json["first_us"] = Stats.FirstTime;
        Json["last_us"] = Stats.LastTime;
    } else {
        Json["first_us"] = nullptr;
        Json["last_us"] = nullptr;
    }
    Json["channels"] = nlohmann::ordered_json::array();
    for (int C = 0; C < 2; ++C) {
        const TChannelStats& S = Stats.Channels[C];
        // NaN and infinities have no JSON form: null, as nlohmann writes them.
        Json["channels"].push_back({{"name", ChannelNames[C]},
                                    {"count", S.Count},
                                    {"min", S.Min},
                                    {"max", S.Max},
                                    {"mean", S.Mean},
                                    {"rms", S.Rms},
                                    {"std", S.Std},
                                    {"p2p", S.PeakToPeak},
                                    {"nan", S.NotANumber},
                                    {"inf", S.PlusInfinite},
                                    {"-inf", S.MinusInfinite}});
    }
    IO.Out(Json.dump(2) + "\n");
}

} // namespace

std::unique_ptr<TLogFile> ReadLog(const std::string& Name, const TLogToolOptions& Options,
                                  const TLogToolIO& IO) {
    TReadProgress Progress(Shown(Name), ProgressShown(Options.Progress, IO.ErrIsTerminal),
                           IO.ProgressDelay, IO.Err);
    TLoadOptions Load = IO.Load;
    // Progress is captured by reference, so Load must run before this function returns. Any
    // callback the caller set in IO.Load still sees every update, after Progress does.
    Load.OnProgress = [&Progress, Also = IO.Load.OnProgress](const TLoadProgress& Now) {
        Progress.Update(Now);
        if (Also)
            Also(Now);
    };
    std::unique_ptr<TLogFile> Log;
    if (Name == "-")
        Log = std::make_unique<TLogFile>(IO.StandardInput(), Load);
    else
        Log = std::make_unique<TLogFile>(Name, Load);
    // Raises the log's read errors, which the callers catch as Exception.
    Log->Load();
    return Log;
}

namespace {

// The time on the log's time line that Argument names, or what is wrong with it.
struct TResolved {
    int64_t Time = 0;
    std::string Error;
};

TResolved Resolve(const TLogFile& Log, const TLogSummary& Summary, int64_t End,
                  const TTimeArgument& Argument, const std::string& Option,
                  const std::string& Typed) {
    TResolved Resolved;
    // Times that are not raw stamps are offsets resolved against the first row by ResolveTime. A
    // raw stamp is looked up by TimeOfStamp and, if no segment shows it, turned into a message.
    if (!Argument.Raw) {
        Resolved.Time = ResolveTime(Argument, Summary.FirstTime);
        return Resolved;
    }
    // Cut to the 32 bits of the device's time stamp.
    const auto Wanted = static_cast<uint32_t>(Argument.Microseconds);
    if (const std::optional<int64_t> Time = Log.TimeOfStamp(Wanted, End)) {
        Resolved.Time = *Time;
        return Resolved;
    }
    const std::string What = Option + " " + Typed;
    if (Summary.Segments > 1) {
        // Where the device clock ran, segment by segment.
        const std::vector<TTimeSegment> Segments = Log.Segments();
        std::string Runs;
        // At most four segments are listed, with ", ..." for the rest.
        for (size_t I = 0; I < Segments.size() && I < 4; ++I) {
            const int64_t Until = I + 1 < Segments.size() ? Segments[I + 1].Start : End;
            // The end in the segment's own clock: the next one's start shows another stamp.
            const auto Last = Segments[I].Stamp + static_cast<uint32_t>(Until - Segments[I].Start);
            Runs += (I > 0 ? ", " : "") + Stamp(Segments[I].Stamp) + " to " + Stamp(Last);
        }
        if (Segments.size() > 4)
            Runs += ", ...";
        Resolved.Error = What + " is a time stamp that none of the " +
                         std::to_string(Segments.size()) + " segments of " + Log.Name() +
                         " shows: they run " + Runs;
        return Resolved;
    }
    // One segment: the stamp is before its start or after its end, whichever is nearer on the
    // 32-bit clock.
    const uint32_t First = Log.StampAt(Summary.FirstTime);
    const uint32_t Last = Log.StampAt(End);
    // Distances are compared on the 32-bit circle. With a first stamp of 1000, a last of 5000 and
    // 900 wanted, First - Wanted is 100 while Wanted - Last wraps to nearly 2^32, so the stamp is
    // reported as before the start.
    if (static_cast<uint32_t>(First - Wanted) < static_cast<uint32_t>(Wanted - Last))
        Resolved.Error = What + " is before the start of " + Log.Name() + ", which begins at " +
                         Place(Log, Summary.FirstTime, Summary.FirstTime);
    else
        Resolved.Error = What + " is past the end of " + Log.Name() + ", which ends at " +
                         Place(Log, End, Summary.FirstTime);
    return Resolved;
}

} // namespace

TSelection SelectRows(const TLogFile& Log, const TLogToolOptions& Options) {
    TSelection Selection;
    const TLogSummary Summary = Log.Summary();
    if (!Options.From && !Options.To) {
        // With no bounds every row is selected, even in an empty log, and nothing is checked.
        Selection.Rows = {0, Summary.Rows};
        return Selection;
    }
    if (Summary.Rows == 0) {
        Selection.Error = Log.Name() + " has no rows to choose from";
        return Selection;
    }
    // The log ends one usual step after its last row began.
    const int64_t End =
        Summary.LastTime + static_cast<int64_t>(std::max<uint64_t>(Summary.Step, 1));
    // An absent bound stands for the log's first time or its End.
    TResolved From{Summary.FirstTime, {}};
    TResolved To{End, {}};
    if (Options.From)
        From = Resolve(Log, Summary, End, *Options.From, "--from", Options.FromText);
    if (Options.To)
        To = Resolve(Log, Summary, End, *Options.To, "--to", Options.ToText);
    const auto Beyond = [&](const std::string& Option, const std::string& Typed) {
        return Option + " " + Typed + " is past the end of " + Log.Name() + ", which ends at " +
               Place(Log, End, Summary.FirstTime);
    };
    // The first failing test gives the only message: the argument errors of --from, then of --to,
    // then the range checks. --from must be before End and --to at most End, and a range with --to
    // not after --from selects nothing, so it is refused.
    if (!From.Error.empty())
        Selection.Error = From.Error;
    else if (!To.Error.empty())
        Selection.Error = To.Error;
    else if (From.Time >= End)
        Selection.Error = Beyond("--from", Options.FromText);
    else if (To.Time > End)
        Selection.Error = Beyond("--to", Options.ToText);
    else if (To.Time <= From.Time)
        Selection.Error = "--to " + (Options.To ? Options.ToText : std::string("(the end)")) +
                          " is not after --from " + Options.FromText + ": " +
                          Place(Log, To.Time, Summary.FirstTime) + " against " +
                          Place(Log, From.Time, Summary.FirstTime);
    else
        Selection.Rows = Log.RowsIn(From.Time, To.Time);
    return Selection;
}

TLogToolStatus CheckLogs(const TLogToolOptions& Options, const TLogToolIO& IO) {
    TLogToolStatus Status = TLogToolStatus::Done;
    // Every file is checked even after an earlier one fails.
    for (const std::string& Name : Options.Files)
        Status = Worse(Status, CheckLog(Name, Options, IO));
    return Status;
}

namespace {

// The log of stats and cut, read, and the rows its --from and --to select; or what went wrong,
// said, and the status for it.
struct TSelectedLog {
    std::unique_ptr<TLogFile> Log;
    TRowRange Rows;
    TLogToolStatus Failure = TLogToolStatus::Done;
};

TSelectedLog ReadSelection(const TLogToolOptions& Options, const TLogToolIO& IO) {
    TSelectedLog Selected;
    try {
        // Only the first file is read. On a selection error the log and its rows are still
        // returned, with Failure set to Usage, which every caller checks first.
        Selected.Log = ReadLog(Options.Files[0], Options, IO);
    } catch (const Exception& Error) {
        Say(IO, Error.Message());
        Selected.Failure = TLogToolStatus::Unreadable;
        return Selected;
    }
    const TSelection Selection = SelectRows(*Selected.Log, Options);
    if (!Selection.Error.empty()) {
        Say(IO, Selection.Error);
        Selected.Failure = TLogToolStatus::Usage;
    }
    Selected.Rows = Selection.Rows;
    return Selected;
}

} // namespace

TLogToolStatus ShowStats(const TLogToolOptions& Options, const TLogToolIO& IO) {
    const TSelectedLog Selected = ReadSelection(Options, IO);
    if (Selected.Failure != TLogToolStatus::Done)
        return Selected.Failure;
    const TLogFile* const Log = Selected.Log.get();
    // Rows may be an empty range when the bounds resolve to no rows; the stats then have Count 0
    // and NaN figures.
    const TSpanStats Stats = Log->Stats(Selected.Rows);
    if (Options.Json)
        PrintJson(Stats, IO);
    else
        PrintStats(*Log, Shown(Options.Files[0]), Stats, Log->Summary(), IO);
    return TLogToolStatus::Done;
}

TLogToolStatus CutLog(const TLogToolOptions& Options, const TLogToolIO& IO) {
    const std::string& Name = Options.Files[0];
    const std::string& Output = *Options.Output;
    const bool ToStandardOutput = Output == "-";
    if (!ToStandardOutput) {
        std::error_code Error;
        // With an error code, a comparison that fails (as for an Output that does not exist yet)
        // gives false rather than raising. Both checks come before the log is read, so a refused
        // cut reads nothing.
        if (std::filesystem::equivalent(Name, Output, Error)) {
            Say(IO, ShownName(Output) + " is the input file: cut never writes over its input");
            return TLogToolStatus::Unreadable;
        }
        if (!Options.Force && std::filesystem::exists(Output, Error)) {
            Say(IO, ShownName(Output) + " exists: use --force to replace it");
            return TLogToolStatus::Unreadable;
        }
    }
    const TSelectedLog Selected = ReadSelection(Options, IO);
    if (Selected.Failure != TLogToolStatus::Done)
        return Selected.Failure;
    TLogFile* const Log = Selected.Log.get();
    const TRowRange& Rows = Selected.Rows;
    try {
        if (ToStandardOutput)
            ExportRows(*Log, Rows, IO.Out);
        else
            ExportRowsToFile(*Log, Rows, Output, Options.Force);
        // The closing line goes to standard error, and only when writing to a file, so it never
        // mixes with rows exported on standard output.
        if (Options.Progress != TProgressMode::Never && !ToStandardOutput) {
            std::string Line = Plural(Rows.Count(), "row", "rows");
            if (Rows.Count() > 0) {
                const TLogSummary Summary = Log->Summary();
                // Rows.Last is one past the last row, so Last - 1 is the last row written.
                Line += ", " + Place(*Log, Log->RowAt(Rows.First).Time, Summary.FirstTime) +
                        " to " + Place(*Log, Log->RowAt(Rows.Last - 1).Time, Summary.FirstTime);
            }
            IO.Err(Line + ", written to " + ShownName(Output) + ".\n");
        }
    } catch (const Exception& Error) {
        std::string Text = Error.Message();
        // System error text is added only for an EStreamError that carries a nonzero code.
        if (Error.SystemError() != 0 && dynamic_cast<const EStreamError*>(&Error))
            Text += ": " + SystemErrorText(Error.SystemError());
        Say(IO, Text);
        return TLogToolStatus::Unreadable;
    }
    return TLogToolStatus::Done;
}
