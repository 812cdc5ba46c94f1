#pragma once

#include "uprintapi.h"

#include <QString>

// Opens the print module (wireless/uprintapi.h) on first use and keeps it
// open for the rest of the process.
class TPrintModule
{
public:
    // The module in the folder "modules" in the program's own folder.
    static QString DefaultPath();

    // The module's table, loaded from path (empty: DefaultPath()) on the
    // first call that succeeds; nullptr with why it cannot be loaded.
    const TPrintApi *Api(const QString &path, QString *why);

private:
    const TPrintApi *m_api = nullptr;
};
