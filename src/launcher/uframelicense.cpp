#include "uframelicense.h"

#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "platform/ucodepage.h"
#include "urtfreader.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QStringDecoder>
#include <QTextEdit>

TFrameLicense::TFrameLicense(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxLicense(new QGroupBox(QStringLiteral(" License Agreement "), this)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492)),
      REdtLicense(new QTextEdit(GBoxLicense)),
      ChkAccept(new QCheckBox(QStringLiteral("I accept the terms in the License Agreement."), GBoxLicense))
{
    GBoxLicense->setObjectName(QStringLiteral("GBoxLicense"));
    GBoxLicense->setGeometry(12, 16, 575, 257);
    GBoxLicense->setAutoFillBackground(true);
    QPalette white = GBoxLicense->palette();
    white.setColor(QPalette::Window, Qt::white);
    GBoxLicense->setPalette(white);

    REdtLicense->setObjectName(QStringLiteral("REdtLicense"));
    REdtLicense->setGeometry(24, 24, 513, 194);
    REdtLicense->setReadOnly(true);
    REdtLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The read-only text shows no cursor; a frame in the skin's blue shows
    // that the keys scroll it. Unfocused the style draws the frame as ever.
    REdtLicense->setStyleSheet(QStringLiteral("QTextEdit:focus { border: 2px solid #1B5EAE; }"));

    ChkAccept->setObjectName(QStringLiteral("ChkAccept"));
    ChkAccept->setGeometry(24, 224, 513, 17);
    QFont bold = ChkAccept->font();
    bold.setBold(true);
    ChkAccept->setFont(bold);

    SetDefaultButton(BtnNext);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameLicense::BtnExitClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameLicense::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameLicense::BtnNextClick);
    connect(ChkAccept, &QCheckBox::toggled, this, &TFrameLicense::ChkAcceptClick);
}

void TFrameLicense::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    TFrameBase::Init();
}

void TFrameLicense::LoadText(QTextEdit *edit, const QString &path)
{
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.read(MaxFileBytes);
    // The box has no cursor while the text goes in, as when Qt loads text
    // itself: its cursor would be carried to the end by every insert, and
    // moving it back would have the whole text laid out at once instead of
    // in steps between events.
    edit->setTextCursor(QTextCursor());
    QTextDocument *doc = edit->document();
    if (!CRtfReader::Read(data, *doc))
        edit->setPlainText(PlainText(data));
    edit->setTextCursor(QTextCursor(doc));
    edit->ensureCursorVisible();
}

QString TFrameLicense::PlainText(const QByteArray &data)
{
    // Plain text: Unicode when it says so or is valid UTF-8; otherwise the
    // text box's own character set, Big5.
    QString text;
    if (auto encoding = QStringConverter::encodingForData(data)) {
        text = QStringDecoder(*encoding).decode(data);
    } else if (CodePage::IsValidUtf8(data)) {
        text = QString::fromUtf8(data);
    } else {
        text = CodePage::Decode(data, 950);
    }
    return text;
}

bool TFrameLicense::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    const bool skip = g_Var.Ini && g_Var.Ini->ReadBool(QStringLiteral("Setting"), QStringLiteral("SkipLicense"), false);
    if (direction == DIR_BACKWARD) {
        if (skip)
            BtnBackClick();
        return TFrameBase::CanEnter(fromPage, direction, param);
    }
    if (skip) {
        ChkAccept->setChecked(true);
        BtnNextClick();
        return true;
    }
    if (g_Var.LicenseAccepted) {
        BtnNextClick();
        return true;
    }
    const QString file = g_Var.Ini ? g_Var.Ini->ReadString("Product", "License", "") : QString();
    if (!file.isEmpty() && QFileInfo(g_Var.AppPath + file).isFile()) {
        REdtLicense->clear();
        LoadText(REdtLicense, g_Var.AppPath + file);
        ChkAccept->setChecked(false);
        return TFrameBase::CanEnter(fromPage, direction, param);
    }
    BtnNextClick();
    return true;
}

void TFrameLicense::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    BtnNext->setEnabled(ChkAccept->isChecked());
    TFrameBase::AfterEnter(fromPage, direction, param);
}

bool TFrameLicense::CanLeave(TFrameBase *toPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        if (!ChkAccept->isChecked())
            return false;
        g_Var.LicenseAccepted = true;
    }
    return TFrameBase::CanLeave(toPage, direction, param);
}

void TFrameLicense::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFrameLicense::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameLicense::BtnNextClick()
{
    Navigate(NAV_NEXT);
}

void TFrameLicense::ChkAcceptClick()
{
    BtnNext->setEnabled(ChkAccept->isChecked());
}
