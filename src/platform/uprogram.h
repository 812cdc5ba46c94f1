#pragma once

#include <QString>

// Full path of the running program, read from /proc/self/exe so that it works
// before any application object exists. Empty when it cannot be read.
QString ProgramPath();
