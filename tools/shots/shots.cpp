// Pictures of the program for the documentation and for `make run`.
//   swp-shots windows OUTPUT_FOLDER   every window and page, one PNG each
//   swp-shots screen FILE.png         the whole screen of the display
//   swp-shots painted X Y W H         exit 0 when that part of the screen
//                                     shows a painted window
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
#include "pages/uformdiagnosis.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "platform/umessages.h"
#include "protocol/udiagnosisprobe.h"
#include "wireless/uformwpssurvey.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"
#include "wireless/uframewpssitesurvey.h"
#include "wireless/usurveylist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QTimer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <cstring>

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

// The wireless pages with a sample profile and survey (no engine: nothing
// is sent).
template <typename Shot>
void WirelessShots(TFormMain &wizard, const Shot &shot)
{
    const auto show = [&](TFormMain::TPage page, int direction, const char *name) {
        wizard.SwitchPage(wizard.Page(page), direction, 0);
        shot(&wizard, name);
    };
    g_Var.DeviceMode = DEVICE_AP;
    show(TFormMain::pgWlModeSel, DIR_BACKWARD, "wizard-mode-selection");
    show(TFormMain::pgSetWlMethod, DIR_FORWARD, "wizard-wireless-method");
    g_Var.Profile = g_Var.CurWlConfig;
    SetField(g_Var.Profile.WL_SSID, "home-network");
    auto *profile = qobject_cast<TFrameWlProfile *>(wizard.Page(TFormMain::pgWlProfile));
    wizard.SwitchPage(profile, DIR_FORWARD, 0);
    shot(&wizard, "wizard-profile-ssid");
    const auto sub = [&](TFrameBase *page, const char *name) {
        profile->ShowSubPage(page, DIR_FORWARD);
        shot(&wizard, name);
    };
    sub(profile->FrameWlProfWlMode1, "wizard-profile-mode");
    sub(profile->FrameWlProfSecurity1, "wizard-profile-security");
    sub(profile->FrameWlProfWEP1, "wizard-profile-wep");
    sub(profile->FrameWlProfPSK1, "wizard-profile-psk");
    g_Var.Profile.WL_WIRELESS_MODE = 9;
    g_Var.Profile.WL_SECURITY_MODE = 2;
    g_Var.Profile.WL_WPA_MODE = 1;
    g_Var.Profile.WL_WPA_CIPHER = 1;
    // The longest key there is, shown whole.
    SetField(g_Var.Profile.WL_WPA_PSK, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    sub(profile->FrameWlProfConfirm1, "wizard-profile-confirm");
    // An access point that had WPA-PSK, to have none.
    const std::int32_t unitSecurity = g_Var.CurWlConfig.WL_SECURITY_MODE;
    g_Var.CurWlConfig.WL_SECURITY_MODE = 2;
    g_Var.Profile.WL_SECURITY_MODE = 0;
    profile->ShowSubPage(profile->FrameWlProfSecurity1, DIR_FORWARD);
    sub(profile->FrameWlProfConfirm1, "wizard-profile-confirm-none");
    g_Var.CurWlConfig.WL_SECURITY_MODE = unitSecurity;
    show(TFormMain::pgWPSMethod, DIR_FORWARD, "wizard-wps");
    show(TFormMain::pgSuccess, DIR_FORWARD, "wizard-success");

    g_Var.DeviceMode = DEVICE_WBRIDGE;
    auto *survey = qobject_cast<TFrameSiteSurvey *>(wizard.Page(TFormMain::pgSiteSurvey));
    wizard.SwitchPage(survey, DIR_BACKWARD, 0);
    QList<SurveyEntry> entries;
    const auto entry = [&](const char *ssid, int signal, int channel, int encryption, int authentication,
                           bool flag0, bool wps) {
        SurveyEntry e;
        e.Ssid = ssid;
        e.Signal = signal;
        e.Channel = channel;
        e.Encryption = static_cast<std::uint8_t>(encryption);
        e.Authentication = static_cast<std::uint8_t>(authentication);
        e.Flag0 = flag0;
        e.Flag47 = 1;
        e.Wps = wps;
        const std::uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<std::uint8_t>(signal)};
        std::memcpy(e.Bssid, bssid, 6);
        entries.append(e);
    };
    entry("home-network", 92, 6, 3, 3, true, true);
    entry("office", 64, 11, 4, 4, false, true);
    entry("cafe", 41, 1, 0, 0, false, false);
    entry("neighbour", 15, 13, 1, 1, false, false);
    survey->SurveyList->AddEntries(entries);
    survey->PlSearch->hide();
    survey->BtnRefresh->setEnabled(true);
    survey->SurveyList->topLevelItem(1)->setSelected(true);
    shot(&wizard, "wizard-site-survey");
    g_Var.SelectedAP = entries.first();
    show(TFormMain::pgWPSMethod, DIR_FORWARD, "wizard-wps-bridge");

    TFormWPSSurvey wpsSurvey;
    wpsSurvey.show();
    Settle();
    wpsSurvey.FrameWPSSiteSurvey1->SurveyList->clear();
    wpsSurvey.FrameWPSSiteSurvey1->SurveyList->AddEntries(entries.mid(0, 2));
    wpsSurvey.FrameWPSSiteSurvey1->PlSearch->hide();
    wpsSurvey.FrameWPSSiteSurvey1->BtnRefresh->setEnabled(true);
    shot(&wpsSurvey, "wps-survey");
    wpsSurvey.hide();
    g_Var.DeviceMode = DEVICE_AP;
}

// "Why is no unit listed?" for two typical PCs, from crafted system
// readings (the machine taking the pictures is not examined).
template <typename Shot>
void DiagnosisShots(QWidget *over, const Shot &shot)
{
    const QString routes = QStringLiteral("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                          "%1\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\n");
    TDiagInput desktop;
    TDiagInterface eth0;
    eth0.Name = QStringLiteral("enp3s0");
    eth0.Up = eth0.Carrier = true;
    eth0.IPv4 = {QStringLiteral("192.168.0.23")};
    desktop.Interfaces = {eth0};
    desktop.ProcNetRoute = routes.arg(eth0.Name);
    desktop.UfwActive = true;
    TDiagInput laptop;
    TDiagInterface wired;
    wired.Name = QStringLiteral("enp0s31f6");
    wired.Up = true;
    TDiagInterface wlan;
    wlan.Name = QStringLiteral("wlp2s0");
    wlan.Up = wlan.Carrier = wlan.Wireless = true;
    wlan.IPv4 = {QStringLiteral("10.0.0.17")};
    laptop.Interfaces = {wired, wlan};
    laptop.ProcNetRoute = routes.arg(wlan.Name);
    laptop.NftRuleset = QByteArray("{\"nftables\": []}");
    const std::pair<const TDiagInput *, const char *> cases[] = {{&desktop, "diagnosis-firewall"},
                                                                 {&laptop, "diagnosis-wifi"}};
    for (const auto &[input, name] : cases) {
        TFormDiagnosis window(RunDiagnosis(*input, DiagIniText), over);
        window.show();
        shot(&window, name);
        window.hide();
    }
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
    DiagnosisShots(&wizard, shot);
    WirelessShots(wizard, shot);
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

// A window that is mapped but not yet drawn shows as one flat colour (the
// X server's background); a painted launcher shows its picture.
int Painted(const QStringList &args)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    int rect[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        rect[i] = args[2 + i].toInt(&ok);
        if (!ok)
            return 2;
    }
    if (!screen || rect[2] <= 0 || rect[3] <= 0)
        return 1;
    const QImage img = screen->grabWindow(0, rect[0], rect[1], rect[2], rect[3]).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < img.height() && colours.size() < 16; ++y)
        for (int x = 0; x < img.width() && colours.size() < 16; ++x)
            colours.insert(img.pixel(x, y));
    return colours.size() >= 16 ? 0 : 1;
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
    if (args.size() == 6 && args[1] == QLatin1String("painted"))
        return Painted(args);
    std::fprintf(stderr, "usage: swp-shots windows OUTPUT_FOLDER | swp-shots screen FILE.png"
                         " | swp-shots painted X Y W H\n");
    return 2;
}
