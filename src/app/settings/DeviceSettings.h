#pragma once

// How the window loads the device library, per user, read at its start and never written: QSettings
// in its native format under organisation "ZORVA", application "Questrovia-device" (on Linux
// $XDG_CONFIG_HOME/ZORVA/Questrovia-device.conf, on Windows the registry key
// HKEY_CURRENT_USER\Software\ZORVA\Questrovia-device). One value: "LibraryInProcess", true to load
// a library of the window's own machine into the window as before the device host existed, false
// or missing to serve it from questrovia-device-host (run/LibrarySource.h). Anything else counts
// as false: the safe way.

// Whether the library is to be loaded into the window.
bool LibraryInProcessSetting();
