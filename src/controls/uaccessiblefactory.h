#pragma once

// Makes the program's own controls known to screen readers: the accessible
// interfaces of clickable and decorative pictures, and of a plain widget
// that is a window. Safe to call more than once; the windows call it when
// they are built.
void InstallAccessibleFactory();
