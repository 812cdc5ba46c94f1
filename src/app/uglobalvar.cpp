#include "uglobalvar.h"

#include "platform/uprogram.h"
#include "platform/ushell.h"
#include "uprofilerules.h"

#include <QFileInfo>

TGlobalVar g_Var;

#define DN(key, text) TDisplayNames::Entry{#key, &TDisplayNames::key, text}

const std::array<TDisplayNames::Entry, 25> &TDisplayNames::Table()
{
    static const std::array<Entry, 25> table{{
        DN(SecurityNone, "None"),
        DN(SecurityWEP, "WEP"),
        DN(SecurityWPAPSK, "WPA-PSK"),
        DN(SecurityWPA, "WPA"),
        DN(AuthenOpen, "Open"),
        DN(AuthenShared, "Shared"),
        DN(AuthenAuto, "Auto"),
        DN(WEP64, "64 bit"),
        DN(WEP128, "128 bit"),
        DN(WPA_WPA, "WPA Only"),
        DN(WPA_WPA2, "WPA2 Only"),
        DN(WPA_WPAAuto, "WPA or WPA2"),
        DN(CipherTKIP, "TKIP"),
        DN(CipherAES, "AES"),
        DN(CipherAuto, "TKIP and AES"),
        DN(WirlessMode_BG, "2.4GHz 802.11 b/g mixed mode"),
        DN(WirlessMode_B, "2.4GHz 802.11 b only"),
        DN(WirlessMode_A, "2.4GHz 802.11 a only"),
        DN(WirlessMode_ABG, "2.4GHz 802.11 a/b/g mixed mode"),
        DN(WirlessMode_G, "2.4GHz 802.11 g only"),
        DN(WirlessMode_ABGN, "2.4GHz 802.11 a/b/g/n mixed mode"),
        DN(WirlessMode_N, "2.4GHz 802.11 n only"),
        DN(WirlessMode_GN, "2.4GHz 802.11 g/n mixed mode"),
        DN(WirlessMode_AN, "2.4GHz 802.11 a/n mixed mode"),
        DN(WirlessMode_BGN, "2.4GHz 802.11 b/g/n mixed mode"),
    }};
    return table;
}

#undef DN

TGlobalVar::TGlobalVar()
{
    ZeroRecord(SelectedDevice);
    ZeroRecord(CurIPSettings);
    ZeroRecord(NewIPSettings);
    ZeroRecord(CurWlConfig);
    ZeroRecord(Profile);
    std::memset(DevicePinText, 0, sizeof DevicePinText);
    for (const auto &e : TDisplayNames::Table())
        DisplayNames.*e.field = QString::fromLatin1(e.builtIn);
}

TGlobalVar::~TGlobalVar() = default;

bool TGlobalVar::LoadConfiguration()
{
    return LoadConfiguration(ProgramPath());
}

bool TGlobalVar::LoadConfiguration(const QString &programPath)
{
    const QFileInfo exe(programPath);
    AppPath = exe.absolutePath() + QLatin1Char('/');
    // The program has no extension on this platform: the INI name appends one.
    Ini = std::make_unique<TThreadIni>(programPath + QStringLiteral(".ini"));

    ShortName = Ini->ReadString("Product", "ShortName", "QDX-210WA");
    MutexName = ShortName + QStringLiteral("_Mutex");
    AppTitle = Ini->ReadString(QStringLiteral("Product"), QStringLiteral("AppTitle"), exe.fileName());
    MsgTitle = Ini->ReadString(QStringLiteral("Product"), QStringLiteral("MsgTitle"), AppTitle);
    const QString reader = Ini->ReadString("Product", "AcrobatReader", "");
    AcrobatReader = reader.isEmpty() ? QString() : AppPath + reader;
    AcrobatReaderTitle = Ini->ReadString("Product", "AcrobatReaderTitle", "Adobe Reader 7.0.5 - Setup");
    LicenseAccepted = false;
    Password = QStringLiteral("kolma");
    NonWorking = Ini->ReadBool(QStringLiteral("Setting"), QStringLiteral("NonWorking"), false);

    for (const auto &e : TDisplayNames::Table()) {
        QString &field = DisplayNames.*e.field;
        field = Ini->ReadString(QStringLiteral("String"), QString::fromLatin1(e.key), field);
    }
    return true;
}

QString TGlobalVar::Message(const char *key, const char *englishDefault)
{
    if (!Ini)
        return QString::fromUtf8(englishDefault);
    return Ini->ReadString("Message", key, englishDefault);
}

int TGlobalVar::OpenUserGuide()
{
    if (!Ini)
        return 2;
    const QString guide = Ini->ReadString("Product", "UserGuide", "");
    if (guide.isEmpty())
        return 2;
    const QString path = AppPath + guide;
    if (!QFileInfo(path).isFile())
        return 2;
    CShell &shell = CShell::Instance();
    if (shell.DefaultApplication(path).isEmpty())
        return 3;
    return shell.Open(path) ? 0 : 2;
}

void TGlobalVar::ResetIPSettings(IpConfig &config)
{
    config.IP_MODE = 1;
    config.LAN_IP = 0;
    config.LAN_NETMASK = 0;
    config.LAN_GATEWAY = 0;
    config.LAN_DNS1 = 0;
    config.LAN_DNS2 = 0;
}

void TGlobalVar::ResetWlConfig(WlConfig &config)
{
    QString ssid = Ini ? Ini->ReadString("Setting", "SSID", "wireless") : QStringLiteral("wireless");
    ssid.truncate(32);
    SetField(config.WL_SSID, ssid.toUtf8());
    config.WL_STD_CH = 0;
    config.WL_EXT_CH = 0;
    std::memset(config.WL_CH_LIST, 0, sizeof config.WL_CH_LIST);
    config.WL_SECURITY_MODE = 0;
    ClearSecurity(config);
    config.WL_AUTH_MODE = 2; // a fresh record's WEP authentication is auto
    config.WL_DEVICE_PIN = 0;
    config.WL_WPS_PIN = 0;
}
