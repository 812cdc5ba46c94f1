#include "uformwpssurvey.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "controls/usharppicture.h"
#include "controls/utrifacebtn.h"
#include "usurveylist.h"
#include "uframewpssitesurvey.h"

#include <QPainter>

namespace {
QIcon WindowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    const TImageList &icons = FormRes()->ImgsType;
    if (icons.size() > 1) {
        QPainter p(&pixmap);
        p.drawImage(QRect(0, 0, 32, 32), SharpPicture(icons.at(1), 2));
    }
    return QIcon(pixmap);
}

TTrifaceBtn *DialogButton(QWidget *parent, const char *name, const char *caption, int left)
{
    auto *button = new TTrifaceBtn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setGeometry(left, 220, 85, 21);
    TFormRes &res = *FormRes();
    button->SetTransColor(QColor(0xFF, 0x00, 0xFF));
    button->SetFace(res.ImgBtnN);
    button->SetAutoShape(true);
    button->SetFaceOver(res.ImgBtnH);
    button->SetFaceDown(res.ImgBtnD);
    return button;
}
} // namespace

TFormWPSSurvey::TFormWPSSurvey(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FrameWPSSiteSurvey1(new TFrameWPSSiteSurvey(this)),
      BtnSelect(DialogButton(this, "BtnSelect", "Select", 355)),
      BtnCancel(DialogButton(this, "BtnCancel", "Cancel", 452))
{
    setObjectName(QStringLiteral("FormWPSSurvey"));
    setWindowTitle(QStringLiteral("WPS AP site survey"));
    setWindowIcon(WindowIcon());
    setFixedSize(553, 250);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    FrameWPSSiteSurvey1->setObjectName(QStringLiteral("FrameWPSSiteSurvey1"));
    MarkEmbeddedPage(FrameWPSSiteSurvey1);
    BtnSelect->raise();
    BtnCancel->raise();
    // Select hands back the chosen network: with none chosen it would empty
    // the name the user may already have typed.
    BtnSelect->setEnabled(false);
    TSurveyListView *list = FrameWPSSiteSurvey1->SurveyList;
    const auto follow = [this, list] { BtnSelect->setEnabled(list->Selected() != nullptr); };
    connect(list, &QTreeWidget::itemSelectionChanged, this, follow);
    // A new survey empties the list without a word about the selection.
    connect(list->model(), &QAbstractItemModel::modelReset, this, follow);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(BtnSelect, &QPushButton::clicked, this, [this] {
        if (FrameWPSSiteSurvey1->SurveyList->Selected())
            done(1);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyTexts(this, objectName(), *ini);
        ApplyLayout(this, objectName(), *ini);
    }
}

TFormWPSSurvey::~TFormWPSSurvey()
{
    // The list empties its model as QWidget deletes the children, after this
    // part of the dialog is gone: the Select button must not follow it then.
    const TSurveyListView *list = FrameWPSSiteSurvey1->SurveyList;
    disconnect(list, nullptr, this, nullptr);
    disconnect(list->model(), nullptr, this, nullptr);
}

int TFormWPSSurvey::ShowCentered(QWidget *page)
{
    CenterOverPage(this, page);
    return exec();
}

void TFormWPSSurvey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FrameWPSSiteSurvey1->Init();
    FrameWPSSiteSurvey1->BtnRefresh->click();
}

QByteArray TFormWPSSurvey::ChosenSsid() const
{
    const TSurveyItem *row = FrameWPSSiteSurvey1->SurveyList->Selected();
    return row ? row->Entry.Ssid : QByteArray();
}

void TFormWPSSurvey::RelayMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    PostMessage(FrameWPSSiteSurvey1, msg, wParam, lParam);
}
