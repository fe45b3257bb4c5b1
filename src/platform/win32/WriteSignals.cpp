/*
 * Both do nothing: Windows raises no signal on a write to a broken pipe.
 */
#include "platform/WriteSignals.h"

void IgnoreWriteSignals() {}

void BlockWriteSignalsOnThisThread() noexcept {}
