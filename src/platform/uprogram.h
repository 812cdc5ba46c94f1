#pragma once

#include <QString>

// Full path of the running program, read from /proc/self/exe so that it works
// before any application object exists. Empty when it cannot be read.
QString ProgramPath();

// The user's own folder for this program's state: $XDG_STATE_HOME/swp-wizard/
// ($HOME/.local/state/swp-wizard/ when the variable is unset, empty or not an
// absolute path), with a trailing slash. Empty when no home folder is known.
// Where an installed program's folder is not the user's to write, files that
// would sit beside the program (the log switch) sit here.
QString UserStateFolder();
