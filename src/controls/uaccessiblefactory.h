#pragma once

// Makes the program's own controls known to screen readers: the accessible
// interfaces of clickable and decorative pictures, of a plain widget that is
// a window, and of frames that group controls. Safe to call more than once;
// the windows call it when they are built.
void InstallAccessibleFactory();
