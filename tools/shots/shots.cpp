// Pictures of the program for the documentation and for `make run`.
//   swp-shots windows OUTPUT_FOLDER   every window and page, one PNG each
//   swp-shots screen FILE.png         the whole screen of the display
// The windows use the product folder beside the program (swp-wizard.ini and
// the files it names), as the program does.

#include "app/ufontsetup.h"
#include "app/uformmain.h"
#include "app/uformprogress.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "launcher/uformautorun.h"
#include "launcher/uframelicense.h"
#include "launcher/uframetutorial.h"
#include "launcher/uframetutorial2.h"
#include "launcher/uframewelcome.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "platform/umessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QTimer>
#include <QScreen>
#include <QTest>
#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool Save(const QPixmap &picture, const QString &path)
{
    if (!picture.save(path)) {
        std::fprintf(stderr, "swp-shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

int Windows(const QDir &out)
{
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    g_Var.LoadConfiguration(QCoreApplication::applicationDirPath() + QStringLiteral("/swp-wizard"));
    TFormRes res;
    SetFormRes(&res);
    TFormAutorun launcher;
    SetMainWindow(&launcher);
    TFormMain wizard;
    bool ok = true;
    const auto shot = [&](QWidget *w, const char *name) {
        Settle();
        ok = Save(w->grab(), out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"))) && ok;
    };

    launcher.show();
    shot(&launcher, "launcher");
    QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
    shot(&launcher, "launcher-guides");
    launcher.hide();

    wizard.show();
    Settle();
    shot(&wizard, "wizard-licence");
    wizard.FrameLicense1->ChkAccept->setChecked(true);
    QTest::mouseClick(wizard.FrameLicense1->BtnNext, Qt::LeftButton);
    shot(&wizard, "wizard-tutorial");
    QTest::mouseClick(wizard.FrameTutorial1->BtnNext, Qt::LeftButton);
    shot(&wizard, "wizard-tutorial2");
    // The device pages, with the settings a factory unit reports (no engine
    // here: the search does not start).
    g_Var.CurIPSettings = {1, 0xC0A801FEu, 0xFFFFFF00u, 0xC0A80101u, 0, 0};
    g_Var.NewIPSettings = g_Var.CurIPSettings;
    QTest::mouseClick(wizard.FrameTutorial21->BtnNext, Qt::LeftButton);
    shot(&wizard, "wizard-device-list");
    wizard.SwitchPage(wizard.FramePassword1, DIR_FORWARD, 0);
    shot(&wizard, "wizard-password");
    wizard.SwitchPage(wizard.FrameSetupMethod1, DIR_FORWARD, 0);
    shot(&wizard, "wizard-setup-method");
    wizard.SwitchPage(wizard.FrameDevIPCfg1, DIR_FORWARD, 0);
    shot(&wizard, "wizard-ip-config");
    wizard.SwitchPage(wizard.FrameWelcome1, DIR_BACKWARD, 0);
    shot(&wizard, "wizard-welcome");
    wizard.hide();

    TFormProgress progress;
    progress.ProgressBar1->setValue(40);
    progress.show();
    progress.TimerProc->stop();
    shot(&progress, "progress");
    progress.hide();
    SetMainWindow(nullptr);
    return ok ? 0 : 1;
}

int Screen(const QString &file)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    return Save(screen->grabWindow(0), file) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetupApplicationFonts();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("windows"))
        return Windows(QDir(args[2]));
    if (args.size() == 3 && args[1] == QLatin1String("screen"))
        return Screen(args[2]);
    std::fprintf(stderr, "usage: swp-shots windows OUTPUT_FOLDER | swp-shots screen FILE.png\n");
    return 2;
}
