#pragma once

// Requests from outside to stop (SIGINT, SIGTERM and SIGHUP) end the window program the way
// closing its window does: the handler only notes them (TStopRequests) and the window's own
// thread, woken by a notifier on their handle, does the rest.

#include "platform/StopRequests.h"

#include <QObject>
#include <functional>

class TSignalWatch : public QObject {
  public:
    // OnSignal runs on the window's thread once for each signal that arrives.
    explicit TSignalWatch(std::function<void(int Signal)> OnSignal, QObject* Parent = nullptr);

    // Ready while requests wait to be taken, for whoever must notice them while the window's
    // thread cannot (the watch over a device library that does not return).
    TWaitHandle Handle() const noexcept { return FRequests.Handle(); }

  private:
    TStopRequests FRequests;
    std::function<void(int)> FOnSignal;
};
