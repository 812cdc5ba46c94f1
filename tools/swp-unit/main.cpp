// swp-unit: an emulated wireless unit (or several) answering the wizard's
// protocol on UDP. See README.md, "Starting a unit by hand".

#include "platform/unetinterfaces.h"
#include "ufaultplan.h"
#include "usignalwatch.h"
#include "uunitconfig.h"
#include "uunitemulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

constexpr int kExitUsage = 2;

const char kDescription[] =
    "Emulates the wireless unit's side of the setup protocol on UDP port 5432:\n"
    "discovery, login, logout, get-config, set-config (IP, wireless, mode, WPS),\n"
    "site survey, station get/set-config, WPS status events and the session-end\n"
    "event. Prints every request and reply in readable form.\n"
    "\n"
    "Without --config it runs one factory-fresh unit: \"QDX-210WA\", password\n"
    "\"kolma\", access point, DHCP, MAC 02:50:43:00:00:01.\n"
    "\n"
    "Faults (--fault, repeatable, for every unit): KIND[:ARG][@OPCODE] with\n"
    "  drop-first:N  drop-after:N  drop-all  delay:MS  twice  refuse  second-mac:MAC\n"
    "  malformed:short|magic|version|length|tlv  stray-event:STATUS|end\n"
    "OPCODE: discover login logout get-config set-config site-survey\n"
    "station-get-config station-set-config, or a number. Example:\n"
    "  --fault drop-first:1@set-config --fault delay:6000@login\n"
    "  loss:P  loses P percent of the requests each unit hears and of its\n"
    "  replies, at random (--seed N replays a run; the seed is printed).\n"
    "  lose-first:N  loses the first N requests before the unit hears them.\n"
    "\n"
    "In --config, a unit with \"answersEveryLogin\": true is a misbehaving\n"
    "neighbour: it accepts every login it can decipher, whatever unit the\n"
    "request names. A survey entry's \"ssidHex\" gives SSID bytes that are no\n"
    "UTF-8 text (\"ssidHex\": \"ff00\"); the state file carries \"ssidHex\" too.\n"
    "\n"
    "Run it only inside a network namespace of your own (see README.md).\n"
    "It refuses to start outside a network namespace of its own.\n"
    "Exit status: 0 after SIGINT/SIGTERM (settings saved), 1 when the sockets\n"
    "cannot be opened, 2 for a usage or configuration error.";

// Prints the message with the program's prefix and returns the usage status, so callers can end
// main with "return Usage(...)".
int Usage(const QString &message)
{
    QTextStream(stderr) << "swp-unit: " << message << '\n';
    return kExitUsage;
}

// When the option is absent, out keeps the caller's value and the call succeeds, so that value
// acts as the default. A value that is not an integer or lies outside [min, max] fills error. For
// example, "--units 0" gives "--units must be a number from 1 to 4096".
bool IntOption(const QCommandLineParser &p, const QString &name, int min, int max, int &out, QString *error)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        *error = QStringLiteral("--%1 must be a number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    out = v;
    return true;
}

// True when this process runs in a network namespace that `ip netns` names.
// Nothing weaker counts: an unnamed namespace cannot be told apart from the
// machine's own network from inside a container, and a unit that answers on
// a real LAN is a hazard.
bool InOwnNetworkNamespace()
{
    // If this process's network namespace link cannot be stat'ed, it counts as not being in a
    // namespace of its own.
    struct stat self = {};
    if (::stat("/proc/self/ns/net", &self) != 0)
        return false;
    const QDir named(QStringLiteral("/var/run/netns"));
    // Each file under /var/run/netns is compared with this process's namespace by inode and
    // device. A missing directory lists nothing, so the answer is false.
    for (const QString &name : named.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat ns = {};
        if (::stat(QFile::encodeName(named.filePath(name)).constData(), &ns) == 0 && ns.st_ino == self.st_ino
            && ns.st_dev == self.st_dev)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("swp-unit"));

    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kDescription));
    p.addHelpOption();
    p.addOptions({
        {"config", "Units described in a JSON file.", "file"},
        {"state", "Keep each unit's settings in this file across restarts.", "file"},
        {"interface", "Listen on this interface only (default: every interface that can broadcast).",
         "name"},
        {"port", "Request port (default 5432).", "port"},
        {"unicast", "Reply to the requester's address instead of 255.255.255.255."},
        {"apply-address", "On an IP change, really move the interface's address (uses ip(8))."},
        {"units", "Without --config: this many factory units with consecutive MACs.", "n"},
        {"mac", "MAC of the first unit.", "mac"},
        {"name", "Name of the first unit.", "text"},
        {"password", "Password of the first unit.", "text"},
        {"mode", "Operating mode of the first unit: ap or bridge.", "mode"},
        {"session-port", "Login replies move the session to this port (0: none).", "port"},
        {"idle-timeout", "End an idle session after this time and send the event (0: never).", "ms"},
        {"apply-delay", "Restart time before the reply to an IP or mode change.", "ms"},
        {"refuse-delay", "Delay of a refused login's reply.", "ms"},
        {"wps-script", "WPS run after a WPS request: success, fail, timeout or idle.", "name"},
        {"fault", "Inject a fault (see above); repeatable.", "text"},
        {"pcap", "Write every datagram sent and received to this pcap file.", "file"},
        {"quiet", "Print what the units do (sessions, settings, faults), not every datagram."},
        {"seed", "Seed of the loss faults' random draws (default: from the clock).", "n"},
        {"host-network", "Allow running outside a network namespace of its own."},
    });
    p.process(app);
    // The program takes no positional arguments, so the first one given is reported.
    if (!p.positionalArguments().isEmpty())
        return Usage(QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));

    QString error;
    QList<UnitModel> units;
    // --config and --units cannot be combined, and a config file that fails to load is a usage
    // error with status 2.
    if (p.isSet("config")) {
        if (p.isSet("units"))
            return Usage(QStringLiteral("--units and --config exclude each other"));
        if (!UnitConfig::Load(p.value("config"), units, &error))
            return Usage(error);
    } else {
        // Without --units, exactly one factory unit runs. The range 1 to 4096 bounds how many can
        // be asked for.
        int count = 1;
        if (!IntOption(p, "units", 1, 4096, count, &error))
            return Usage(error);
        for (int i = 0; i < count; ++i)
            units.append(FactoryUnit(DefaultMac(i)));
    }

    UnitModel &first = units.first();
    // --mac, --name, --password and --mode change only the first unit.
    if (p.isSet("mac") && !ParseMac(p.value("mac"), first.Mac, &error))
        return Usage(error);
    // Only the first unit's MAC, the one --mac may have changed, is compared with each other
    // unit's MAC. The message numbers units from 1.
    for (int i = 1; i < units.size(); ++i)
        if (units[i].Mac == first.Mac)
            return Usage(QStringLiteral("--mac %1 is the MAC of unit %2").arg(MacText(first.Mac)).arg(i + 1));
    if (p.isSet("name"))
        first.Name = p.value("name").toUtf8().left(255);
    if (p.isSet("password"))
        first.Password = p.value("password").toUtf8().left(255);
    if (p.isSet("mode")) {
        const QString m = p.value("mode");
        if (m != QLatin1String("ap") && m != QLatin1String("bridge"))
            return Usage(QStringLiteral("--mode must be ap or bridge"));
        first.Settings.Mode = m == QLatin1String("ap") ? DEVICE_AP : DEVICE_WBRIDGE;
    }

    EmulatorOptions options;
    options.Interface = p.value("interface");
    options.Unicast = p.isSet("unicast");
    options.ApplyAddress = p.isSet("apply-address");
    options.StatePath = p.value("state");
    options.PcapPath = p.value("pcap");
    options.Quiet = p.isSet("quiet");
    bool seeded = false;
    // When --seed is absent the value is empty and the conversion fails, so the clock supplies the
    // seed. When --seed is given but is not a number, it is a usage error.
    options.Seed = p.value("seed").toULongLong(&seeded);
    if (p.isSet("seed") && !seeded)
        return Usage(QStringLiteral("--seed must be a number"));
    if (!seeded)
        options.Seed = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    // port starts at the options' default, so IntOption leaves it unchanged when --port is absent.
    int port = options.Port;
    // -1 marks an option that was not given, which keeps each unit's own value. For --session-port
    // and --idle-timeout, 0 is a real value meaning none or never.
    int sessionPort = -1, idle = -1, apply = -1, refuse = -1;
    // The checks stop at the first invalid option, and error describes only that one.
    if (!IntOption(p, "port", 1, 65535, port, &error) || !IntOption(p, "session-port", 0, 65535, sessionPort, &error)
        || !IntOption(p, "idle-timeout", 0, 86400000, idle, &error)
        || !IntOption(p, "apply-delay", 0, 600000, apply, &error)
        || !IntOption(p, "refuse-delay", 0, 600000, refuse, &error))
        return Usage(error);
    options.Port = static_cast<std::uint16_t>(port);
    QList<WpsStep> script;
    if (p.isSet("wps-script")) {
        // An empty script from the lookup means the name is unknown.
        script = WpsScriptByName(p.value("wps-script"));
        if (script.isEmpty())
            return Usage(QStringLiteral("--wps-script must be one of ") + WpsScriptNames().join(", "));
    }
    // Each fault text is only checked here. The texts themselves go to every unit in the loop
    // below.
    for (const QString &text : p.values("fault"))
        if (!CFaultPlan::Parse(text, &error))
            return Usage(error);
    // Options given on the command line override the matching value of every unit, whether it came
    // from the config file or from the factory.
    for (UnitModel &u : units) {
        if (sessionPort >= 0)
            u.SessionPort = static_cast<std::uint16_t>(sessionPort);
        if (idle >= 0)
            u.IdleTimeoutMs = idle;
        if (apply >= 0)
            u.ApplyDelayMs = apply;
        if (refuse >= 0)
            u.RefuseDelayMs = refuse;
        if (!script.isEmpty())
            u.WpsScript = script;
        u.Faults += p.values("fault");
    }
    // The state file is loaded after these overrides have been applied to the units.
    if (!options.StatePath.isEmpty() && !UnitConfig::LoadState(options.StatePath, units, &error))
        return Usage(error);

    // An unknown --interface is reported before the namespace check.
    if (!options.Interface.isEmpty() && !CNetInterfaces::Find(options.Interface))
        return Usage(QStringLiteral("unknown interface \"%1\"").arg(options.Interface));
    // The emulator answers broadcasts: on a real LAN it would impersonate a
    // unit. It belongs in a namespace of its own unless the user insists.
    if (!p.isSet("host-network") && !InOwnNetworkNamespace())
        return Usage(QStringLiteral("refusing to run outside a network namespace of its own; start it with "
                                    "\"ip netns exec NAME\" (see README.md) or pass --host-network"));

    QTextStream out(stdout);
    // The seed is printed once, when any unit's faults include a loss fault, so that --seed can
    // replay the run.
    for (const UnitModel &u : std::as_const(units))
        if (u.Faults.join(' ').contains(QLatin1String("loss:"))) {
            out << "loss faults seeded with " << options.Seed << " (--seed " << options.Seed << " replays)\n";
            break;
        }
    CUnitEmulator emulator(units, options, out);
    // On SIGINT or SIGTERM the settings are saved first. A failed save is only reported, and the
    // event loop still quits, so app.exec returns 0.
    CSignalWatch watch([&](int sig) {
        QString why;
        if (!emulator.SaveState(&why))
            QTextStream(stderr) << "swp-unit: " << why << '\n';
        out << "stopped by signal " << sig << (options.StatePath.isEmpty() ? "" : ", settings saved") << '\n';
        out.flush();
        app.quit();
    });
    bool usage = false;
    // Start says through usage whether its failure is a configuration error (status 2) or sockets
    // that could not be opened (status 1).
    if (!emulator.Start(&error, &usage)) {
        QTextStream(stderr) << "swp-unit: " << error << '\n';
        return usage ? kExitUsage : 1;
    }
    // The units answer from the event loop until a signal makes it quit.
    return app.exec();
}
