#pragma once

// The settings the window keeps where the system keeps them: files under the location
// TTestSettings points QSettings to on POSIX, but the registry on Windows, where no location can
// be given. There a test starts from an empty HKEY_CURRENT_USER\Software\ZORVA instead, and the
// suite runs one test at a time.

// Empties the window's own settings where they cannot be moved aside (Windows); nothing on POSIX.
void ForgetNativeSettings();
