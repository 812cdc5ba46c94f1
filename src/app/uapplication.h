#pragma once

#include <QApplication>

// The application object of the program. Qt cannot carry an exception
// through its event loop: whatever an event handler lets out is caught here,
// logged and shown in the application's error box (its message; an empty
// message for anything that is not a std::exception), and the program goes
// on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    static void ShowException(const QString &text);
};
