#include "uprintmodule.h"

#include "platform/uprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QString TPrintModule::DefaultPath()
{
    return QFileInfo(ProgramPath()).dir().filePath(QStringLiteral(SWP_PRINT_MODULE));
}

const TPrintApi *TPrintModule::Api(const QString &path, QString *why)
{
    if (m_api)
        return m_api;
    // Never unloaded: the printer it made lives as long as the page.
    QLibrary library(path.isEmpty() ? DefaultPath() : path);
    if (!library.load()) {
        *why = library.errorString();
        return nullptr;
    }
    const auto entry = reinterpret_cast<const TPrintApi *(*)()>(library.resolve(PrintApiEntry));
    if (!entry) {
        // Qt leaves the reason of a failed look-up empty.
        *why = QStringLiteral("%1: no %2 in it").arg(library.fileName(), QLatin1String(PrintApiEntry));
        library.unload();
        return nullptr;
    }
    const TPrintApi *api = entry();
    if (!api || api->Version != PrintApiVersion) {
        *why = QStringLiteral("%1: print module of version %2, expected %3")
                   .arg(library.fileName())
                   .arg(api ? api->Version : 0)
                   .arg(PrintApiVersion);
        library.unload();
        return nullptr;
    }
    m_api = api;
    return m_api;
}
