#pragma once

#include <QString>

// Whether a top-level window with this title (compared without regard to
// case) exists on the X11 display the program runs on. Reads the window
// manager's client list, or the root window's children where no window
// manager keeps one. Always false when the program does not run on X11.
bool TopLevelWindowExists(const QString &title);

// True when the program's windows are on an X11 display.
bool RunsOnX11();
