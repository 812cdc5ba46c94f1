// swp-wizard: the launcher and the setup wizard.

#include "app/uapplication.h"
#include "app/udebug.h"
#include "app/ufontsetup.h"
#include "app/uformmain.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "launcher/uformautorun.h"
#include "platform/umessages.h"
#include "platform/usingleinstance.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QMessageBox>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    if (!g_Var.LoadConfiguration())
        return 0;

    CSingleInstance guard(g_Var.MutexName);
    switch (guard.Acquire()) {
    case CSingleInstance::Failed:
        DebugPrintf("FAIL CreateMutex()");
        return 0;
    case CSingleInstance::AlreadyRunning:
        DebugPrintf("FAIL another instance is running");
        return 0;
    case CSingleInstance::Acquired:
        break;
    }

    TApplication app(argc, argv);
    try {
        // The title goes into each window's caption. Qt's display name would
        // be appended to every other caption (message boxes carry MsgTitle).
        QApplication::setApplicationName(g_Var.AppTitle);
        SetupApplicationFonts();
        auto res = std::make_unique<TFormRes>(&app);
        SetFormRes(res.get());

        // The launcher is the main window: every message the program posts
        // goes to it and on to the wizard window.
        TFormAutorun autorun;
        SetMainWindow(&autorun);
        std::unique_ptr<TFormMain> wizard;
        std::unique_ptr<TFormUDP> udp;
        std::exception_ptr failed;
        autorun.SetWizardBuilder([&] {
            try {
                wizard = std::make_unique<TFormMain>();
                udp = std::make_unique<TFormUDP>();
                udp->SetUserMessageHook([](const QString &text) {
                    QMessageBox::information(QApplication::activeWindow(), g_Var.MsgTitle, text);
                });
                SetFormUDP(udp.get());
            } catch (...) {
                // Reported below like any failure while starting; no half
                // built wizard is left to open.
                failed = std::current_exception();
                udp.reset();
                wizard.reset();
                QCoreApplication::exit(0);
            }
        });
        autorun.show();
        QApplication::exec();
        if (failed)
            std::rethrow_exception(failed);
        SetMainWindow(nullptr);
    } catch (const std::exception &e) {
        TApplication::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return 0;
}
