/*
 * Runs OnSignal on the object's thread for each stop request taken once the requests' handle is
 * ready.
 */
#include "app/SignalWatch.h"

#include "platform/HandleNotifier.h"

TSignalWatch::TSignalWatch(std::function<void(int Signal)> OnSignal, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal)) {
    NotifyWhenReady(FRequests.Handle(), this, [this] {
        for (const int Signal : FRequests.Take())
            FOnSignal(Signal);
    });
}
