#pragma once

// Tells a Qt thread when a wait handle (Wait.h) becomes ready, the way each system's event loop
// watches one: a QSocketNotifier on a POSIX descriptor, a QWinEventNotifier on a Windows event.
// A library of its own (questrovia_platform_qt), for the window only.

#include "platform/Wait.h"

#include <QObject>
#include <functional>

// OnReady runs on Parent's thread whenever Handle is ready, until Parent goes; the notifier
// returned is Parent's child.
QObject* NotifyWhenReady(TWaitHandle Handle, QObject* Parent, std::function<void()> OnReady);
