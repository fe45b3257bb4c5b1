#pragma once

// A span of a log written as a log of its own: the source's header line, then the bytes of the
// span's rows exactly as the source file has them (bad lines between them included), so the
// piece is the source byte for byte. questrovia-log cut and the viewer's Export Span both write
// through here.

#include "logfile/LogFile.h"

#include <functional>
#include <string>
#include <string_view>

// Hands the header and the rows' bytes to Sink in order. Raises what RowBytes and CopyBytes raise.
void ExportRows(TLogFile& Log, TRowRange Rows, const std::function<void(std::string_view)>& Sink);

// The same into the file Output: a new file, or one replacing Output when Replace is set (written
// only, others may read). Raises the stream's errors (EFCreateError, EStreamError) as well.
void ExportRowsToFile(TLogFile& Log, TRowRange Rows, const std::string& Output, bool Replace);
