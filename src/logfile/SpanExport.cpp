/*
 * Writes a span of rows as a log of its own: ExportRows hands the header and then the rows' bytes
 * to a sink, and ExportRowsToFile points that sink at a new or replaced file.
 */
#include "logfile/SpanExport.h"

#include "core/LogStream.h"

void ExportRows(TLogFile& Log, TRowRange Rows, const std::function<void(std::string_view)>& Sink) {
    // The byte range is taken before any output, so a RowBytes that raises writes nothing at all.
    const TByteRange Bytes = Log.RowBytes(Rows);
    Sink(Log.HeaderBytes());
    Log.CopyBytes(Bytes, Sink);
}

void ExportRowsToFile(TLogFile& Log, TRowRange Rows, const std::string& Output, bool Replace) {
    // A new file unless the caller lets it replace one.
    const uint16_t Mode = Replace ? LogStreamMode::ReplacedExport : LogStreamMode::NewExport;
    TLogStream Stream(Output, Mode);
    ExportRows(Log, Rows,
               [&Stream](std::string_view Block) { Stream.WriteString(std::string(Block)); });
}
