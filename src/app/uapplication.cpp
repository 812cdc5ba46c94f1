#include "uapplication.h"

#include "app/udebug.h"
#include "app/uformres.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

void TApplication::ShowException(const QString &text)
{
    DebugPrintf("Exception: %s", qPrintable(text));
    TFormRes::ShowErrorBox(text);
}
