#pragma once

#include "protocol/udevicerecords.h"
#include "uthreadini.h"

#include <QString>
#include <array>
#include <memory>

// Display texts of wireless setting values; each is also a key of the
// "String" section.
struct TDisplayNames
{
    QString SecurityNone, SecurityWEP, SecurityWPAPSK, SecurityWPA;
    QString AuthenOpen, AuthenShared, AuthenAuto;
    QString WEP64, WEP128;
    QString WPA_WPA, WPA_WPA2, WPA_WPAAuto;
    QString CipherTKIP, CipherAES, CipherAuto;
    QString WirlessMode_BG, WirlessMode_B, WirlessMode_A, WirlessMode_ABG, WirlessMode_G,
        WirlessMode_ABGN, WirlessMode_N, WirlessMode_GN, WirlessMode_AN, WirlessMode_BGN;

    struct Entry
    {
        const char *key;
        QString TDisplayNames::*field;
        const char *builtIn;
    };
    static const std::array<Entry, 25> &Table();
};

// The application state: product texts, the configuration store and what the
// pages share along the wizard.
class TGlobalVar
{
public:
    TGlobalVar();
    ~TGlobalVar();
    TGlobalVar(const TGlobalVar &) = delete;
    TGlobalVar &operator=(const TGlobalVar &) = delete;

    // Fills the product texts from "<program>.ini" beside the running program.
    bool LoadConfiguration();
    // The same for a given program path (tools and tests).
    bool LoadConfiguration(const QString &programPath);

    // 0 opened; 2 not configured, missing or could not be opened; 3 no
    // program is associated with the file.
    int OpenUserGuide();

    void ResetIPSettings(IpConfig &config);
    void ResetWlConfig(WlConfig &config);

    // The text of a "Message" key, or its English default.
    QString Message(const char *key, const char *englishDefault);

    QString AppPath;
    std::unique_ptr<TThreadIni> Ini;
    QString ShortName;
    QString MutexName;
    QString AppTitle;
    QString MsgTitle;
    QString AcrobatReader;
    QString AcrobatReaderTitle;
    bool LicenseAccepted = false;
    QString Password;
    bool NonWorking = false;
    DeviceInfo SelectedDevice;
    std::int32_t IPSetupStep = 0;
    std::int32_t DeviceMode = 0;
    std::int32_t WlSetupMethod = 0;
    char DevicePinText[12];
    std::int32_t WPSMethod = 0;
    SurveyEntry SelectedAP;
    IpConfig CurIPSettings;
    IpConfig NewIPSettings;
    WlConfig CurWlConfig;
    WlConfig Profile;
    TDisplayNames DisplayNames;
};

extern TGlobalVar g_Var;
