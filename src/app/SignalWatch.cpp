#include "SignalWatch.h"

#include <QSocketNotifier>

TSignalWatch::TSignalWatch(std::function<void(int Signal)> OnSignal, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal)) {
    FNotifier = new QSocketNotifier(int(FRequests.Handle()), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        for (const int Signal : FRequests.Take())
            FOnSignal(Signal);
    });
}
