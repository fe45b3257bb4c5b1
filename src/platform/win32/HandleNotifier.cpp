/*
 * Runs OnReady in Parent's thread whenever Handle becomes signalled, through a QWinEventNotifier
 * that Parent, as its Qt parent, deletes.
 */
#include "platform/HandleNotifier.h"

#include <QWinEventNotifier>
#include <windows.h>

QObject* NotifyWhenReady(TWaitHandle Handle, QObject* Parent, std::function<void()> OnReady) {
    auto* Notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(Handle), Parent);
    QObject::connect(Notifier, &QWinEventNotifier::activated, Parent,
                     [Ready = std::move(OnReady)] { Ready(); });
    return Notifier;
}
