// The print module: Qt Print Support behind the table of wireless/uprintapi.h,
// opened by the program on the first Print (TPrintModule).

#include "wireless/uprintapi.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>

namespace {
QPrinter *NewPrinter()
{
    return new QPrinter;
}

void DeletePrinter(QPrinter *printer)
{
    delete printer;
}

int ExecDialog(QPrinter *printer, QWidget *parent, const QString &objectName)
{
    QPrintDialog dialog(printer, parent);
    dialog.setObjectName(objectName);
    return dialog.exec();
}

QString Target(const QPrinter *printer)
{
    return printer->outputFileName().isEmpty() ? printer->printerName()
                                               : QDir::toNativeSeparators(printer->outputFileName());
}

constexpr TPrintApi Api{PrintApiVersion, NewPrinter, DeletePrinter, ExecDialog, Target};
} // namespace

extern "C" Q_DECL_EXPORT const TPrintApi *SwpPrintApi()
{
    return &Api;
}
