/*
 * Lets a Qt event loop call back once a wait handle, a descriptor here, turns readable; Parent
 * owns the notifier.
 */
#include "platform/HandleNotifier.h"

#include <QSocketNotifier>

QObject* NotifyWhenReady(TWaitHandle Handle, QObject* Parent, std::function<void()> OnReady) {
    auto* Notifier = new QSocketNotifier(int(Handle), QSocketNotifier::Read, Parent);
    QObject::connect(Notifier, &QSocketNotifier::activated, Parent,
                     [Ready = std::move(OnReady)] { Ready(); });
    return Notifier;
}
