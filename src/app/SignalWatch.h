#pragma once

// SIGINT, SIGTERM and SIGHUP end the window program the way closing its window does: the handler
// only writes to a pipe (TSignalPipe) and the window's own thread, woken by a QSocketNotifier,
// does the rest.

#include "SignalPipe.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

class TSignalWatch : public QObject {
  public:
    // OnSignal runs on the window's thread once for each signal that arrives.
    explicit TSignalWatch(std::function<void(int Signal)> OnSignal, QObject* Parent = nullptr);

  private:
    TSignalPipe FPipe;
    QSocketNotifier* FNotifier;
    std::function<void(int)> FOnSignal;
};
