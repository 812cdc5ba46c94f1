// swp-log2pcap: turns the wizard's debug log into a pcap capture, so that a
// log sent in by a user opens in Wireshark. See README.md, "Reading the
// traffic".

#include "ulogreader.h"
#include "upcapwriter.h"

#include "protocol/urc4encry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Exit status for a bad command line; the description promises 0 for written and 1 for a file that
// cannot be read or written.
constexpr int kExitUsage = 2;
constexpr qsizetype kHeaderSize = 18;
constexpr qsizetype kOpcode = 15;

const char kDescription[] =
    "Reads the [Tx] and [Rx] packet traces of the wizard's debug log and writes\n"
    "them as a pcap file (Ethernet, IPv4, UDP) with the log's time stamps.\n"
    "\n"
    "The log holds the payloads in plain text; the dissector reads them so.\n"
    "With --password they are enciphered again as they travelled (requests\n"
    "always, replies unless they are discovery replies).\n"
    "\n"
    "The log has times of day only: the date is that of the log file's last\n"
    "change unless --date gives the date of its last line.\n"
    "Exit status: 0 written, 1 a file could not be read or written, 2 usage.";

// Prints the message to stderr with the program's prefix and hands the code back, so a caller can
// end main with "return Fail(...)".
int Fail(int code, const QString &message)
{
    QTextStream(stderr) << "swp-log2pcap: " << message << '\n';
    return code;
}

// As it went over the wire: requests enciphered whatever the opcode,
// replies unless they answer a discovery.
void Encipher(LogDatagram &d, const QByteArray &password)
{
    // The size test also keeps the read of byte kOpcode in range, because kOpcode lies inside the
    // first kHeaderSize bytes. A received datagram whose opcode byte is zero stays as traced,
    // since discovery replies travelled in clear.
    if (d.Bytes.size() <= kHeaderSize || (!d.Sent && d.Bytes[kOpcode] == 0))
        return;
    // Enciphers the payload in place and leaves the header untouched. RC4 is symmetric, so
    // enciphering the plain text the log holds reproduces the bytes that went over the wire.
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(password.constData()), static_cast<int>(password.size()),
              reinterpret_cast<std::uint8_t *>(d.Bytes.data()) + kHeaderSize,
              static_cast<int>(d.Bytes.size() - kHeaderSize));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("swp-log2pcap"));
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kDescription));
    p.addHelpOption();
    p.addOptions({
        {"date", "Date of the log's last line (YYYY-MM-DD).", "date"},
        {"password", "Encipher the payloads with this password (empty: the default key).", "text"},
    });
    p.addPositionalArgument("log", "The debug log (<program>.Log).");
    p.addPositionalArgument("pcap", "The capture to write (default: the log's name with .pcap).", "[pcap]");
    p.process(app);
    const QStringList args = p.positionalArguments();
    // The command line takes exactly one or two positional arguments: the log, and optionally the
    // capture.
    if (args.isEmpty() || args.size() > 2)
        return Fail(kExitUsage, QStringLiteral("give the log file and, optionally, the pcap file"));

    const QFileInfo logInfo(args[0]);
    // The date defaults to the day the log file last changed. A valid --date replaces it, and an
    // invalid one ends the run with the usage status 2.
    QDate date = logInfo.lastModified().date();
    if (p.isSet("date")) {
        date = QDate::fromString(p.value("date"), Qt::ISODate);
        if (!date.isValid())
            return Fail(kExitUsage, QStringLiteral("--date must be YYYY-MM-DD"));
    }
    QFile log(args[0]);
    if (!log.open(QIODevice::ReadOnly))
        return Fail(1, QStringLiteral("cannot read %1: %2").arg(args[0], log.errorString()));
    // The reader's problems are only reported. Every packet it did read whole is still written.
    CLogReader reader(date);
    reader.Read(log.readAll());
    for (const QString &problem : reader.Problems())
        QTextStream(stderr) << "swp-log2pcap: " << args[0] << ": " << problem << '\n';

    // Without a second argument the capture goes next to the log. completeBaseName drops only the
    // last suffix, so "logs/a.b.Log" becomes "logs/a.b.pcap".
    const QString out = args.size() == 2 ? args[1] : logInfo.path() + QLatin1Char('/') + logInfo.completeBaseName()
                                                         + QStringLiteral(".pcap");
    CPcapWriter writer(out);
    QString error;
    if (!writer.Open(&error))
        return Fail(1, error);
    const QByteArray password = p.value("password").toUtf8();
    // Each datagram is taken by value, so Encipher changes a copy and the reader's list stays in
    // plain text.
    for (LogDatagram d : reader.Datagrams()) {
        if (p.isSet("password"))
            Encipher(d, password);
        // The first failed write ends the run with status 1. Anything already written stays in the
        // file.
        if (!writer.Write(d.UsecSinceEpoch, d.From, d.To, d.Bytes))
            return Fail(1, QStringLiteral("cannot write %1").arg(out));
    }
    QTextStream(stdout) << reader.Datagrams().size() << " datagrams written to " << out << '\n';
    return 0;
}
