#pragma once

// Ties the application to its installed desktop entry and icon: Wayland matches windows to
// entries by the entry's name, and X11 shows the icon only when the window carries it. Without an
// installation (the build tree) the icon is simply not found. Call after the application exists.
void TieToDesktopEntry();
