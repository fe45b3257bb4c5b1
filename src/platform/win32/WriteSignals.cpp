#include "WriteSignals.h"

void IgnoreWriteSignals() {}

void BlockWriteSignalsOnThisThread() noexcept {}
