// Writes the documents of the installation media that are generated rather
// than kept as files: the user guide PDF and the quick installation guide
// folder. Usage: swp-distgen OUTPUT_FOLDER

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

namespace {

const char *const UserGuideHtml = R"(
<h1>Wireless Setup Wizard &mdash; User Guide</h1>
<p>The Setup Wizard finds your wireless unit on the local network and walks you
through its settings: how the unit gets its IP address, whether it works as an
access point or as a wireless bridge, the network name and the security of the
wireless network. You need no network settings on the unit beforehand: connect
it to the same wired network as your computer and switch it on.</p>

<h2>1. The launcher</h2>
<p>The first window offers four buttons:</p>
<ul>
<li><b>Setup Wizard</b> starts the wizard.</li>
<li><b>User Guide</b> unfolds two links: this guide and the quick installation guide.</li>
<li><b>Product Registration</b> opens the registration page.</li>
<li><b>Exit</b> closes the program.</li>
</ul>
<p>Drag the window by its background to move it.</p>

<h2>2. Licence and cabling</h2>
<p>Read the licence agreement, tick <i>I accept the terms in the License
Agreement.</i> and press <b>Next</b>. Two pictures then show how to connect the
unit: its power supply, and a network cable from the unit to your switch or
router. <b>Back</b> on the first of these pages returns to the launcher.</p>

<h2>3. Finding and logging in to the unit</h2>
<p>The wizard searches the network for units and lists each one with its name,
MAC address and IP address. Choose yours and log in with its password (the
password printed in the unit's manual unless you changed it).</p>

<h2>4. IP address</h2>
<p>Choose whether the unit gets its address from a DHCP server or uses a fixed
address, subnet mask and gateway that you enter.</p>

<h2>5. Wireless settings</h2>
<p>As an <b>access point</b>, enter the network name (SSID), the wireless mode
and the security: none, WEP or WPA with a pre-shared key. Or press the WPS
button on your client and let the unit set up the connection by
Wi-Fi Protected Setup (push button or PIN).</p>
<p>As a <b>wireless bridge</b>, the wizard lists the access points nearby; pick
the network the unit is to join and enter its key, or join it by WPS.</p>
<p>Every change is sent to the unit and read back, so what the wizard shows at
the end is what the unit uses. You can save the settings to a text file or
print them.</p>

<h2>6. Troubleshooting</h2>
<ul>
<li><b>No unit is found.</b> Check the cable and the unit's power light, and
that your computer's network connection is up. Firewalls must let UDP port 5433
in and 5432 out on the local network.</li>
<li><b>The login fails.</b> Check the password; after a reset the unit uses its
factory password again.</li>
<li><b>The guide does not open.</b> Install a PDF reader.</li>
</ul>
)";

const char *const QuickGuideHtml = R"(
<h1>Quick Installation Guide</h1>
<ol>
<li>Connect the power supply to the unit and to a wall socket.</li>
<li>Connect a network cable from the unit's LAN port to your switch or router.</li>
<li>Wait until the power light stays on (about one minute).</li>
<li>Insert the installation CD or open its folder and start the Setup Wizard.</li>
<li>Follow the wizard: licence, cabling pictures, device search, login, IP and
wireless settings.</li>
<li>Place the unit where the wireless signal reaches the rooms you need.</li>
</ol>
<p>The full user guide is the file UserGuide.pdf on the installation media.</p>
)";

bool WritePdf(const QString &path, const char *html, const QString &title)
{
    QPdfWriter pdf(path);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("swp-distgen"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(html));
    doc.print(&pdf);
    return QFile::exists(path);
}

bool WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: swp-distgen OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("QIG"))) {
        std::fprintf(stderr, "swp-distgen: cannot create %s\n", argv[1]);
        return 1;
    }
    const bool ok = WritePdf(out.filePath(QStringLiteral("UserGuide.pdf")), UserGuideHtml, QStringLiteral("User Guide"))
                    && WritePdf(out.filePath(QStringLiteral("QIG/QuickInstallGuide.pdf")), QuickGuideHtml,
                                QStringLiteral("Quick Installation Guide"))
                    && WriteText(out.filePath(QStringLiteral("QIG/index.html")),
                                 QByteArray("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                            "<title>Quick Installation Guide</title></head><body>")
                                     + QuickGuideHtml + "</body></html>\n");
    if (!ok) {
        std::fprintf(stderr, "swp-distgen: writing the documents failed\n");
        return 1;
    }
    return 0;
}
