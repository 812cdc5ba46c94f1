#pragma once

// What the print module (src/print) offers the program. Qt Print Support and
// CUPS behind it add a dozen libraries and milliseconds to every start; only
// the confirmation page prints, so the program opens the module on the first
// Print and never links those libraries itself.

#include <QString>

class QPrinter;
class QWidget;

// Raised whenever the table changes; a module of another version is refused.
inline constexpr int PrintApiVersion = 1;
// The module's one exported function: extern "C" const TPrintApi *SwpPrintApi().
inline constexpr char PrintApiEntry[] = "SwpPrintApi";

struct TPrintApi
{
    int Version;
    QPrinter *(*NewPrinter)();
    void (*DeletePrinter)(QPrinter *printer);
    // The print dialog, modal over parent; QDialog::Accepted or Rejected.
    int (*ExecDialog)(QPrinter *printer, QWidget *parent, const QString &objectName);
    // What the printer prints to: its output file, else the printer's name.
    QString (*Target)(const QPrinter *printer);
};
