#include "SignalWatch.h"

#include <QSocketNotifier>
#include <csignal>

TSignalWatch::TSignalWatch(std::function<void(int Signal)> OnSignal, QObject* Parent)
    : QObject(Parent), FPipe({SIGINT, SIGTERM, SIGHUP}), FOnSignal(std::move(OnSignal)) {
    FNotifier = new QSocketNotifier(FPipe.ReadDescriptor(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        for (const int Signal : FPipe.Take())
            FOnSignal(Signal);
    });
}
