#include "uframewlprofconfirm.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "controls/utrifacebtn.h"
#include "controls/uwraplabel.h"
#include "pages/upageskin.h"
#include "platform/uipv4text.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"
#include "uwirelesscommon.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <stdexcept>

namespace {
constexpr int RowStep = 18;

QString Dotted(std::uint32_t address)
{
    return CIPv4Text::Format(address);
}

// Names a file's type by its name only: Qt's own provider reads files to
// guess their type, and a pipe in a listed folder blocks that read forever.
class TNameOnlyIconProvider : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix().toUpper() + QStringLiteral(" File");
    }
};

QString ConfirmText(const char *key, const char *englishDefault)
{
    return IniText(QStringLiteral("TFrameWlProfConfirm"), QString::fromLatin1(key), QString::fromLatin1(englishDefault));
}
} // namespace

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), static_cast<int>(alignment()), ShownText());
}

TFrameWlProfConfirm::TFrameWlProfConfirm(QWidget *parent)
    : TFrameWlProfPage(parent, "Confirm New Settings"),
      BtnSave(NewPageButton(GBox, "BtnSave", "Save", 370)),
      BtnPrint(NewPageButton(GBox, "BtnPrint", "Print", 470))
{
    GBox->setObjectName(QStringLiteral("GBoxConfirm"));
    BtnNext->setText(QStringLiteral("Configure"));
    QFont valueFont(QStringLiteral("Tahoma"));
    valueFont.setPointSize(8);
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, QColor(0x4F, 0x4F, 0x4F));

    const auto caption = [this](const char *name, const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text), GBox);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    const auto value = [&](QLabel *label, const char *name) {
        label->setParent(GBox);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setFont(valueFont);
        label->setPalette(grey);
        return label;
    };
    LbNetworkInfo = caption("LbNetworkInfo", "Network Settings");
    LbIP = caption("LbIP", "IP Address:");
    LblIP = value(new QLabel, "LblIP");
    LbMask = caption("LbMask", "Subnet:");
    LblMask = value(new QLabel, "LblMask");
    LbGateway = caption("LbGateway", "Gateway:");
    LblGateway = value(new QLabel, "LblGateway");
    LbWirelessInfo = caption("LbWirelessInfo", "Wireless Settings");
    LbSSID = caption("LbSSID", "SSID");
    LblSSID = static_cast<TElidedLabel *>(value(new TElidedLabel, "LblSSID"));
    LbWirelessMode = caption("LbWirelessMode", "Wireless Mode:");
    LblWirelessMode = value(new QLabel, "LblWirelessMode");
    LbSecurity = caption("LbSecurity", "Security Mode:");
    LblSecurity = value(new QLabel, "LblSecurity");
    LbInfo1 = caption("LbInfo1", "");
    LblInfo1 = value(new QLabel, "LblInfo1");
    LbInfo2 = caption("LbInfo2", "");
    LblInfo2 = value(new QLabel, "LblInfo2");
    LbInfo3 = caption("LbInfo3", "");
    // The key row shows the key whole, on a second line when it needs one:
    // this is where the user checks what will be sent.
    LblInfo3 = static_cast<TWrapLabel *>(value(new TWrapLabel, "LblInfo3"));
    for (QLabel *heading : {LbNetworkInfo, LbWirelessInfo}) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    // The first heading starts a little below where the group box's frame
    // leaves room for its contents, so that it never sits on the border.
    LbNetworkInfo->setGeometry(20, GBox->contentsRect().top() + 3, 300, 16);
    LbComfirmMsg = caption("LbComfirmMsg", "Save or print your configuration settings (recommended)");
    LbComfirmMsg->setGeometry(20, 226, 340, 16);
    BtnSave->setGeometry(370, 223, 85, 21);
    BtnPrint->setGeometry(468, 223, 85, 21);
    PlaceRows(true);

    connect(BtnSave, &QPushButton::clicked, this, &TFrameWlProfConfirm::BtnSaveClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrameWlProfConfirm::BtnPrintClick);
}

void TFrameWlProfConfirm::Init()
{
    SkinPage(ImgBG, {BtnSave, BtnPrint});
    TFrameWlProfPage::Init();
}

void TFrameWlProfConfirm::PlaceRows(bool networkShown)
{
    const int t = LbNetworkInfo->y();
    const auto place = [](QLabel *caption, QLabel *value, int top) {
        caption->setGeometry(30, top, 165, 16);
        value->setGeometry(200, top, 350, 16);
    };
    place(LbIP, LblIP, t + 19);
    place(LbMask, LblMask, t + 37);
    place(LbGateway, LblGateway, t + 55);
    const int w = networkShown ? t + 73 : t;
    LbWirelessInfo->setGeometry(20, w, 300, 16);
    place(LbSSID, LblSSID, w + 19);
    place(LbWirelessMode, LblWirelessMode, w + 37);
    place(LbSecurity, LblSecurity, w + 55);
    place(LbInfo1, LblInfo1, w + 73);
    place(LbInfo2, LblInfo2, w + 91);
    place(LbInfo3, LblInfo3, w + 109);
    // A key longer than the value column starts right after its caption
    // (a 64-digit key then fits one line), and wraps when it is longer
    // still; the line about saving makes room below it.
    const int right = GBox->width() - 12;
    if (LblInfo3->fontMetrics().horizontalAdvance(LblInfo3->text()) > right - LblInfo3->x()) {
        const int left = LbInfo3->x() + LbInfo3->fontMetrics().horizontalAdvance(LbInfo3->text()) + 8;
        LblInfo3->setGeometry(left, w + 109, right - left, 16);
    }
    LblInfo3->resize(LblInfo3->width(), std::max(16, LblInfo3->HeightFor(LblInfo3->width())));
    PlaceSaveRow(LblInfo3->height() - 16);
    for (QWidget *row : {static_cast<QWidget *>(LbNetworkInfo), static_cast<QWidget *>(LbIP),
                         static_cast<QWidget *>(LblIP), static_cast<QWidget *>(LbMask), static_cast<QWidget *>(LblMask),
                         static_cast<QWidget *>(LbGateway), static_cast<QWidget *>(LblGateway)})
        row->setVisible(networkShown);
}

void TFrameWlProfConfirm::PlaceSaveRow(int down)
{
    // Moved by the difference only: the row keeps where the INI's layout put
    // it and the buttons keep the size of their faces.
    for (QWidget *w : {static_cast<QWidget *>(LbComfirmMsg), static_cast<QWidget *>(BtnSave),
                       static_cast<QWidget *>(BtnPrint)})
        w->move(w->x(), w->y() + down - m_saveRowDown);
    m_saveRowDown = down;
}

bool TFrameWlProfConfirm::NetworkShown() const
{
    return !LbNetworkInfo->isHidden();
}

bool TFrameWlProfConfirm::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD)
        FillSummary();
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

void TFrameWlProfConfirm::FillSummary()
{
    for (QLabel *label : std::initializer_list<QLabel *>{LbInfo1, LblInfo1, LbInfo2, LblInfo2, LbInfo3, LblInfo3})
        label->clear();
    LblIP->setText(Dotted(g_Var.NewIPSettings.LAN_IP));
    LblMask->setText(Dotted(g_Var.NewIPSettings.LAN_NETMASK));
    LblGateway->setText(Dotted(g_Var.NewIPSettings.LAN_GATEWAY));

    const WlConfig &p = g_Var.Profile;
    LblSSID->setText(SsidText(FieldText(p.WL_SSID)));
    LblWirelessMode->setText(WirelessModeName(p.WL_WIRELESS_MODE));
    LblSecurity->setText(SecurityName(p.WL_SECURITY_MODE));
    // An access point that had security and is to have none says so here,
    // where the user checks what will be sent (and in the saved file and the
    // print, which take these words).
    const std::int32_t now = g_Var.CurWlConfig.WL_SECURITY_MODE;
    if (g_Var.DeviceMode == DEVICE_AP && p.WL_SECURITY_MODE == 0 && now != 0 && !SecurityName(now).isEmpty())
        LblSecurity->setText(ConfirmText("SecurityNow", "%1 (now: %2)")
                                 .arg(SecurityName(p.WL_SECURITY_MODE), SecurityName(now)));
    if (p.WL_SECURITY_MODE == 1) {
        LbInfo1->setText(ConfirmText("LbWEPMode", "WEP Key Length:"));
        LblInfo1->setText(WepLengthName(p.WL_WEPKEY_LEN));
        LbInfo2->setText(ConfirmText("LbAuthen", "Authentication:"));
        LblInfo2->setText(AuthenName(p.WL_AUTH_MODE));
        LbInfo3->setText(ConfirmText("LbKey", "Key:"));
        LblInfo3->setText(QString::fromUtf8(FieldText(p.WL_WEPKEY)));
    } else if (p.WL_SECURITY_MODE == 2) {
        LbInfo1->setText(ConfirmText("LbWPAMode", "WPA Mode:"));
        LblInfo1->setText(WpaModeName(p.WL_WPA_MODE));
        LbInfo2->setText(ConfirmText("LbCipher", "Cipher Type:"));
        LblInfo2->setText(CipherName(p.WL_WPA_CIPHER));
        LbInfo3->setText(ConfirmText("LbKey", "Key:"));
        LblInfo3->setText(QString::fromUtf8(FieldText(p.WL_WPA_PSK)));
    }

    const bool ap = g_Var.DeviceMode == DEVICE_AP;
    BtnNext->setText(ap ? ConfirmText("BtnNext_AP", "Configure") : ConfirmText("BtnNext_BRIDGE", "Connect"));
    LbWirelessInfo->setText(ap ? ConfirmText("LbWirelessInfo_AP", "Wireless Settings")
                               : ConfirmText("LbWirelessInfo_BRIDGE", "Wireless Profile"));
    PlaceRows(ap || g_Var.WlSetupMethod == 2);
}

QList<TFrameWlProfConfirm::TRow> TFrameWlProfConfirm::ItemRows() const
{
    QList<TRow> rows{{LbSSID, LblSSID}, {LbWirelessMode, LblWirelessMode}, {LbSecurity, LblSecurity}};
    for (const TRow &detail : {TRow{LbInfo1, LblInfo1}, TRow{LbInfo2, LblInfo2}, TRow{LbInfo3, LblInfo3}})
        if (!detail.Caption->text().isEmpty())
            rows.append(detail);
    return rows;
}

QByteArray TFrameWlProfConfirm::SummaryText() const
{
    QByteArray out;
    const auto heading = [&out](const QLabel *label) { out += label->text().toUtf8() + "\r\n"; };
    const auto item = [&out](const TRow &row) {
        out += "\t" + row.Caption->text().toUtf8() + " " + row.Value->text().toUtf8() + "\r\n";
    };
    if (NetworkShown()) {
        heading(LbNetworkInfo);
        for (const TRow &row : {TRow{LbIP, LblIP}, TRow{LbMask, LblMask}, TRow{LbGateway, LblGateway}})
            item(row);
    }
    heading(LbWirelessInfo);
    for (const TRow &row : ItemRows())
        item(row);
    return out;
}

namespace {
// A message of the "Message" section followed by what it concerns (the file
// or printer, and why it failed), so that the user knows nothing was kept.
void ShowFailure(QWidget *parent, const char *key, const char *englishDefault, const QString &detail)
{
    QString text = g_Var.Message(key, englishDefault);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    QMessageBox::information(parent, g_Var.MsgTitle, text);
}
} // namespace

void TFrameWlProfConfirm::BtnSaveClick()
{
    TNameOnlyIconProvider icons; // outlives the dialog that uses it
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("Text File(*.txt)"));
    dialog.setObjectName(QStringLiteral("SaveDlgSetting"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setIconProvider(&icons);
    dialog.setDirectory(SaveFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                             : SaveFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFile file(dialog.selectedFiles().constFirst());
    const auto failed = [&](const char *what) {
        const QString reason = file.errorString();
        DebugPrintf("TFrameWlProfConfirm::BtnSaveClick() cannot %s %s: %s", what, qPrintable(file.fileName()),
                    qPrintable(reason));
        ShowFailure(this, "ER_FILE_Save", "Unable to save the settings file.",
                    QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + reason);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failed("create");
        return;
    }
    // A full disk shows only when the buffered text reaches it.
    const QByteArray text = SummaryText();
    if (file.write(text) != text.size() || !file.flush()) {
        failed("write");
        return;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        failed("close");
}

bool TFrameWlProfConfirm::PrintSummary(QPaintDevice &device) const
{
    QPainter p;
    if (!p.begin(&device))
        return false;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    p.setFont(font);
    const QFontMetrics fm(font, &device);
    int y = 0;
    const auto line = [&](int x, const QString &text) {
        p.drawText(x, y + fm.ascent(), text);
        y += fm.height();
    };
    const auto item = [&](const TRow &row) { line(200, row.Caption->text() + QLatin1Char(' ') + row.Value->text()); };
    if (NetworkShown()) {
        y += 100;
        line(100, LbNetworkInfo->text());
        for (const TRow &row : {TRow{LbIP, LblIP}, TRow{LbMask, LblMask}, TRow{LbGateway, LblGateway}})
            item(row);
    }
    y += 100;
    line(100, LbWirelessInfo->text());
    for (const TRow &row : ItemRows())
        item(row);
    return p.end();
}

void TFrameWlProfConfirm::BtnPrintClick()
{
    QString why;
    const TPrintApi *api = m_print.Api(PrintModulePath, &why);
    if (!api) {
        DebugPrintf("TFrameWlProfConfirm::BtnPrintClick() cannot load the print module: %s", qPrintable(why));
        ShowFailure(this, "ER_Print", "Unable to print the settings.", why);
        return;
    }
    QPrinter &printer = Printer();
    if (api->ExecDialog(&printer, this, QStringLiteral("PrintDlgSetting")) != QDialog::Accepted)
        return;
    if (PrintSummary(printer))
        return;
    const QString target = api->Target(&printer);
    DebugPrintf("TFrameWlProfConfirm::BtnPrintClick() cannot print to %s", qPrintable(target));
    ShowFailure(this, "ER_Print", "Unable to print the settings.", target);
}

QPrinter &TFrameWlProfConfirm::Printer()
{
    if (!m_printer) {
        QString why;
        const TPrintApi *api = m_print.Api(PrintModulePath, &why);
        if (!api)
            throw std::runtime_error(why.toStdString());
        m_printer = decltype(m_printer)(api->NewPrinter(), api->DeletePrinter);
    }
    return *m_printer;
}

bool TFrameWlProfConfirm::StoreValues()
{
    m_retry = true;
    m_appliedMode = g_Var.DeviceMode;
    if (m_run.Run(this, [this] { StartApply(); }) == 1)
        return true;
    ShowMessageKey(this, "ER_CONNECT", "Unable to connect to the device.");
    return g_Var.NonWorking;
}

void TFrameWlProfConfirm::StartApply()
{
    TFormUDP *udp = FormUDP();
    if (udp && udp->LoggedIn) {
        if (g_Var.DeviceMode == DEVICE_AP) {
            DebugPrintf("DEVICE_AP");
            udp->SendWlSetting(32000);
        } else {
            DebugPrintf("not DEVICE_AP");
            udp->SendWlStationSetting(32000);
        }
    } else if (udp && m_retry) {
        m_retry = false;
        udp->SendLogin(5000);
    } else {
        m_run.End(2);
    }
}

bool TFrameWlProfConfirm::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameWlProfPage::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    HandleMessage(m->Msg, m->WParam, m->LParam);
    return true;
}

void TFrameWlProfConfirm::HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_run.Accepts())
        return;
    TFormUDP *udp = FormUDP();
    if (!udp)
        return;
    const int code = static_cast<int>(wParam);
    // The read-back ends the apply; a unit that reads back another mode
    // than the one whose settings were sent has not taken them as meant
    // (a station profile on an access point).
    if (msg == UM_UDP_REPLY && code == REQ_GET_CONFIG && g_Var.DeviceMode != m_appliedMode) {
        DebugPrintf("  read back mode %d, settings were for %d", g_Var.DeviceMode, m_appliedMode);
        m_run.End(2);
        return;
    }
    if (!HandleSettingsExchange(m_run, m_retry, msg, code, lParam, {REQ_WL_SETTING, REQ_WL_STATION_SETTING},
                                [this] { StartApply(); }))
        return;
    if (lParam == 0) {
        m_run.End(2);
        return;
    }
    WaitPumping(static_cast<std::uint32_t>(ReadBackPauseMs));
    if (m_run.IsOpen())
        udp->SendGetConfig(15000);
}
