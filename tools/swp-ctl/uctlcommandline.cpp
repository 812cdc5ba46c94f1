#include "uctlcommandline.h"

#include "uctlexit.h"
#include "uctlsecret.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

struct TCommandInfo
{
    const char *Name;
    const char *Arguments;
    const char *Summary;
};

const TCommandInfo Infos[] = {
    {"discover", "", "List every unit that answers: MAC, interface, name."},
    {"show", "UNIT", "Show a unit's mode, IP settings, wireless settings or station profile, WPS PIN."},
    {"set", "UNIT", "Change a unit's IP settings, mode or wireless settings, then read them back."},
    {"survey", "UNIT", "List the access points a bridge hears, strongest first."},
    {"join", "UNIT", "Make a bridge join an access point (--bssid or --ssid)."},
    {"wps", "UNIT pbc|pin [PIN]", "Start WPS and print its status as it changes (a PIN given here is visible in ps)."},
    {"apply", "PLAN.json", "Bring every unit of a plan to its planned state."},
    {"doctor", "", "Search once, then check this PC for what keeps units from being found."},
};

const TCommandInfo *Info(const QString &name)
{
    for (const TCommandInfo &i : Infos)
        if (name == QLatin1String(i.Name))
            return &i;
    return nullptr;
}

int Usage(const QString &text)
{
    std::fprintf(stderr, "swp-ctl: %s\n(swp-ctl --help lists the commands)\n", text.toLocal8Bit().constData());
    return ExitUsage;
}

bool Pick(const QString &text, const QStringList &names, int &out)
{
    const qsizetype i = names.indexOf(text);
    if (i < 0)
        return false;
    out = static_cast<int>(i);
    return true;
}

} // namespace

const QStringList &CCtlCommandLine::Commands()
{
    static const QStringList names = [] {
        QStringList n;
        for (const TCommandInfo &i : Infos)
            n << QLatin1String(i.Name);
        return n;
    }();
    return names;
}

QString CCtlCommandLine::Usage()
{
    QString s = QStringLiteral("Usage: swp-ctl COMMAND [options]\n"
                               "Configures units over the setup protocol, one session per unit.\n\nCommands:\n");
    for (const TCommandInfo &i : Infos)
        s += QStringLiteral("  %1 %2\n      %3\n")
                 .arg(QLatin1String(i.Name), QLatin1String(i.Arguments), QLatin1String(i.Summary));
    s += QStringLiteral(
        "\nswp-ctl COMMAND --help shows a command's options.\n"
        "The password comes from --password-file FILE, SWP_PASSWORD, or a prompt on a terminal;\n"
        "a WEP key or pass phrase from --key-file FILE or SWP_KEY; a client's WPS PIN from\n"
        "--pin-file FILE, SWP_WPS_PIN or a prompt (a PIN after \"wps UNIT pin\" is visible in ps).\n"
        "Wireless settings without --security keep the unit's security, and need its key.\n"
        "Exit status: 0 success, 1 other failure, 2 usage error or invalid value, 3 unit not found\n"
        "or ambiguous, 4 login refused, 5 time-out, 6 setting refused, 7 some units of a plan failed,\n"
        "8 doctor found no unit and a cause on this PC (with units found its findings are advice: 0).\n");
    return s;
}

int CCtlCommandLine::Parse(const QStringList &arguments, TCtlArgs &out)
{
    if (arguments.isEmpty())
        return ::Usage(QStringLiteral("no command"));
    const QString first = arguments.front();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        std::fputs(Usage().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    const TCommandInfo *info = Info(first);
    if (!info)
        return ::Usage(QStringLiteral("unknown command \"%1\"").arg(first));
    out.Command = first;

    QCommandLineParser p;
    p.setApplicationDescription(QLatin1String(info->Summary));
    p.addPositionalArgument(QStringLiteral("command"), QLatin1String(info->Name));
    if (*info->Arguments)
        p.addPositionalArgument(QLatin1String(info->Arguments), QString());
    p.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
    p.addOption({QStringLiteral("json"), QStringLiteral("Results as JSON (see README.md).")});
    p.addOption({QStringLiteral("verbose"), QStringLiteral("Trace every exchange on standard error.")});
    p.addOption({QStringLiteral("timeout"), QStringLiteral("How long discovery listens (default 4000)."),
                 QStringLiteral("ms")});
    p.addOption({QStringLiteral("interface"), QStringLiteral("Use only this interface; repeatable."),
                 QStringLiteral("name")});
    const bool unitCommand = out.Command != QLatin1String("discover") && out.Command != QLatin1String("apply")
                             && out.Command != QLatin1String("doctor");
    const bool changes = out.Command == QLatin1String("set") || out.Command == QLatin1String("join");
    if (unitCommand)
        p.addOption({QStringLiteral("password-file"), QStringLiteral("The unit's password: the file's first line."),
                     QStringLiteral("file")});
    if (out.Command == QLatin1String("set")) {
        p.addOption({QStringLiteral("dhcp"), QStringLiteral("The unit takes its address by DHCP.")});
        p.addOption({QStringLiteral("ip"), QStringLiteral("Static address."), QStringLiteral("address")});
        p.addOption({QStringLiteral("netmask"), QStringLiteral("Its netmask."), QStringLiteral("mask")});
        p.addOption({QStringLiteral("gateway"), QStringLiteral("Its default gateway (optional)."),
                     QStringLiteral("address")});
        p.addOption({QStringLiteral("mode"), QStringLiteral("Operating mode: ap or bridge."), QStringLiteral("mode")});
    }
    if (changes) {
        p.addOption({QStringLiteral("ssid"), QStringLiteral("Network name (at most 32 bytes)."),
                     QStringLiteral("ssid")});
        p.addOption({QStringLiteral("wireless-mode"), QStringLiteral("Wireless mode code 0 to 9."),
                     QStringLiteral("n")});
        p.addOption({QStringLiteral("security"), QStringLiteral("none, wep or wpa-psk."), QStringLiteral("kind")});
        p.addOption({QStringLiteral("key-file"), QStringLiteral("WEP key or pass phrase: the file's first line."),
                     QStringLiteral("file")});
        p.addOption({QStringLiteral("wep-auth"), QStringLiteral("open, shared or auto (default auto)."),
                     QStringLiteral("auth")});
        p.addOption({QStringLiteral("wep-length"), QStringLiteral("64 or 128 (default: by the key's length)."),
                     QStringLiteral("bits")});
        p.addOption({QStringLiteral("wpa-mode"), QStringLiteral("wpa, wpa2 or both (default both)."),
                     QStringLiteral("mode")});
        p.addOption({QStringLiteral("cipher"), QStringLiteral("tkip, aes or both (default both)."),
                     QStringLiteral("cipher")});
    }
    if (out.Command == QLatin1String("join"))
        p.addOption({QStringLiteral("bssid"), QStringLiteral("The access point's MAC, as the survey lists it."),
                     QStringLiteral("mac")});
    if (out.Command == QLatin1String("wps")) {
        p.addOption({QStringLiteral("ssid"), QStringLiteral("Bridge, PIN: the access point to join."),
                     QStringLiteral("ssid")});
        p.addOption({QStringLiteral("wait"), QStringLiteral("How long to follow the status (default 180 s, as the wizard)."),
                     QStringLiteral("seconds")});
        p.addOption({QStringLiteral("pin-file"),
                     QStringLiteral("Access point, PIN: the client's PIN is the file's first line."),
                     QStringLiteral("file")});
    }
    if (out.Command == QLatin1String("apply")) {
        p.addOption({QStringLiteral("dry-run"), QStringLiteral("Print what would be sent; send no setting.")});
        p.addOption({QStringLiteral("jobs"),
                     QStringLiteral("Units configured at the same time (default %1).").arg(TCtlArgs::DefaultJobs),
                     QStringLiteral("n")});
        p.addOption({QStringLiteral("rate"),
                     QStringLiteral("Send at most this many requests per second (default: no limit)."),
                     QStringLiteral("n")});
    }

    QStringList argv = arguments;
    argv.prepend(QStringLiteral("swp-ctl"));
    if (!p.parse(argv))
        return ::Usage(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        // The usage line names the program as it is installed, not the path
        // it was started by.
        QString help = p.helpText();
        const QString program = QCoreApplication::arguments().value(0);
        if (!program.isEmpty())
            help.replace(QStringLiteral("Usage: ") + program + QLatin1Char(' '), QStringLiteral("Usage: swp-ctl "));
        help.replace(QStringLiteral("Usage: swp-ctl [options] command"),
                     QStringLiteral("Usage: swp-ctl %1 [options]").arg(out.Command));
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    out.Positional = p.positionalArguments().mid(1);
    out.Json = p.isSet(QStringLiteral("json"));
    out.Verbose = p.isSet(QStringLiteral("verbose"));
    out.Interfaces = p.values(QStringLiteral("interface"));
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        out.DiscoverMs = p.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || out.DiscoverMs < 100 || out.DiscoverMs > 600000)
            return ::Usage(QStringLiteral("--timeout takes milliseconds from 100 to 600000"));
    }
    const qsizetype wantPositional =
        out.Command == QLatin1String("discover") || out.Command == QLatin1String("doctor") ? 0 : 1;
    if (out.Command == QLatin1String("wps")) {
        if (out.Positional.size() < 2 || out.Positional.size() > 3
            || (out.Positional[1] != QLatin1String("pbc") && out.Positional[1] != QLatin1String("pin"))
            || (out.Positional[1] == QLatin1String("pbc") && out.Positional.size() != 2))
            return ::Usage(QStringLiteral("wps takes UNIT pbc, or UNIT pin [PIN]"));
        if (p.isSet(QStringLiteral("wait"))) {
            bool ok = false;
            const int s = p.value(QStringLiteral("wait")).toInt(&ok);
            if (!ok || s < 1 || s > 3600)
                return ::Usage(QStringLiteral("--wait takes seconds from 1 to 3600"));
            out.WpsWaitMs = s * 1000;
        }
        out.PinFile = p.value(QStringLiteral("pin-file"));
        if (!out.PinFile.isEmpty() && out.Positional.size() == 3)
            return ::Usage(QStringLiteral("wps takes the PIN on the command line or from --pin-file, not both"));
    } else if (out.Positional.size() != wantPositional) {
        return ::Usage(wantPositional ? QStringLiteral("%1 takes %2").arg(out.Command, QLatin1String(info->Arguments))
                                      : QStringLiteral("%1 takes no arguments").arg(out.Command));
    }
    if (unitCommand)
        out.PasswordFile = p.value(QStringLiteral("password-file"));
    if (out.Command == QLatin1String("apply")) {
        out.DryRun = p.isSet(QStringLiteral("dry-run"));
        if (p.isSet(QStringLiteral("jobs"))) {
            bool ok = false;
            out.Jobs = p.value(QStringLiteral("jobs")).toInt(&ok);
            if (!ok || out.Jobs < 1 || out.Jobs > TCtlArgs::MaxJobs)
                return ::Usage(QStringLiteral("--jobs takes a number from 1 to %1").arg(TCtlArgs::MaxJobs));
        }
        if (p.isSet(QStringLiteral("rate"))) {
            bool ok = false;
            out.Rate = p.value(QStringLiteral("rate")).toInt(&ok);
            if (!ok || out.Rate < 1 || out.Rate > 100000)
                return ::Usage(QStringLiteral("--rate takes requests per second from 1 to 100000"));
        }
    }

    QString error;
    TCtlWanted &w = out.Wanted;
    if (out.Command == QLatin1String("set")) {
        const bool dhcp = p.isSet(QStringLiteral("dhcp"));
        const bool stat = p.isSet(QStringLiteral("ip")) || p.isSet(QStringLiteral("netmask"))
                          || p.isSet(QStringLiteral("gateway"));
        if (dhcp && stat)
            return ::Usage(QStringLiteral("--dhcp and --ip exclude each other"));
        if ((dhcp || stat)
            && !w.SetIp(dhcp, p.value(QStringLiteral("ip")), p.value(QStringLiteral("netmask")),
                        p.value(QStringLiteral("gateway")), &error))
            return ::Usage(error);
        if (p.isSet(QStringLiteral("mode")) && !w.SetMode(p.value(QStringLiteral("mode")), &error))
            return ::Usage(error);
    }
    if (changes) {
        const QStringList wirelessOptions{QStringLiteral("ssid"), QStringLiteral("wireless-mode"),
                                          QStringLiteral("security"), QStringLiteral("key-file"),
                                          QStringLiteral("wep-auth"), QStringLiteral("wep-length"),
                                          QStringLiteral("wpa-mode"), QStringLiteral("cipher")};
        bool any = out.Command == QLatin1String("join");
        for (const QString &o : wirelessOptions)
            any = any || p.isSet(o);
        if (any) {
            w.HasWireless = true;
            w.Ssid = p.value(QStringLiteral("ssid")).toUtf8();
            if (p.isSet(QStringLiteral("wireless-mode"))) {
                bool ok = false;
                w.WirelessMode = p.value(QStringLiteral("wireless-mode")).toInt(&ok);
                if (!ok)
                    return ::Usage(QStringLiteral("--wireless-mode takes a code from 0 to 9"));
            }
            w.KeepSecurity = !p.isSet(QStringLiteral("security"));
            if (!w.KeepSecurity && !w.SetSecurity(p.value(QStringLiteral("security")), &error))
                return ::Usage(error);
            QString key;
            if (p.isSet(QStringLiteral("key-file"))) {
                const auto k = ReadSecretFile(p.value(QStringLiteral("key-file")), &error);
                if (!k)
                    return ::Usage(error);
                key = *k;
            } else {
                key = qEnvironmentVariable("SWP_KEY");
            }
            w.WepKey = key;
            w.Passphrase = key;
            w.WepLength = key.size() > 10 ? 1 : 0;
            if (p.isSet(QStringLiteral("wep-length")) && !Pick(p.value(QStringLiteral("wep-length")),
                                                              {QStringLiteral("64"), QStringLiteral("128")}, w.WepLength))
                return ::Usage(QStringLiteral("--wep-length takes 64 or 128"));
            w.WepAuthGiven = p.isSet(QStringLiteral("wep-auth"));
            w.WpaModeGiven = p.isSet(QStringLiteral("wpa-mode"));
            w.WpaCipherGiven = p.isSet(QStringLiteral("cipher"));
            if (p.isSet(QStringLiteral("wep-auth"))
                && !Pick(p.value(QStringLiteral("wep-auth")),
                         {QStringLiteral("open"), QStringLiteral("shared"), QStringLiteral("auto")}, w.WepAuth))
                return ::Usage(QStringLiteral("--wep-auth takes open, shared or auto"));
            if (p.isSet(QStringLiteral("wpa-mode"))
                && !Pick(p.value(QStringLiteral("wpa-mode")),
                         {QStringLiteral("wpa"), QStringLiteral("wpa2"), QStringLiteral("both")}, w.WpaMode))
                return ::Usage(QStringLiteral("--wpa-mode takes wpa, wpa2 or both"));
            if (p.isSet(QStringLiteral("cipher"))
                && !Pick(p.value(QStringLiteral("cipher")),
                         {QStringLiteral("tkip"), QStringLiteral("aes"), QStringLiteral("both")}, w.WpaCipher))
                return ::Usage(QStringLiteral("--cipher takes tkip, aes or both"));
        }
    }
    if (out.Command == QLatin1String("join")) {
        out.Bssid = p.value(QStringLiteral("bssid"));
        if (out.Bssid.isEmpty() == w.Ssid.isEmpty())
            return ::Usage(QStringLiteral("join takes --bssid or --ssid"));
        if (!out.Bssid.isEmpty())
            w.Ssid = QByteArrayLiteral("-"); // the survey names it
    }
    if (out.Command == QLatin1String("set") && w.Empty())
        return ::Usage(QStringLiteral("set: nothing to change"));
    // The pages refuse these before anything is sent; so does swp-ctl.
    if (const auto bad = w.Check(0)) {
        std::fprintf(stderr, "swp-ctl: %s\n", bad->toLocal8Bit().constData());
        return ExitUsage;
    }
    if (out.Command == QLatin1String("wps"))
        out.Wanted.Ssid = p.value(QStringLiteral("ssid")).toUtf8();
    return -1;
}
