/*
 * Searches the LAN for units and lists the ones that answer, one row per DeviceInfo kept in
 * m_records, so the user can pick one as g_Var.SelectedDevice. BtnRefreshClick clears the list,
 * sends the discover request and starts TimerSearch. The search ends either when the engine's
 * UM_UDP_TIMEOUT for REQ_DISCOVER arrives through event or when the fallback timer fires. Both
 * paths end in TimerSearchTimer, which reads the engine's list into rows. A failed start or an
 * empty result offers the diagnosis link, and BtnCfgClick stores the chosen record and resets the
 * settings before moving on.
 */
#include "uframedevlist.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uformdiagnosis.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

TFrameDevList::TFrameDevList(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxDevList(NewWhiteGroup(this, "GBoxDevList", QString(), QRect(12, 16, 575, 257))),
      LbDevListInfo(NewLabel(GBoxDevList, "LbDevListInfo", QStringLiteral("Search for device on the network"),
                             QRect(24, 16, 400, 16))),
      LvDevList(new TSortListView(GBoxDevList)),
      BtnRefresh(NewPageButton(GBoxDevList, "BtnRefresh", "Refresh", 466)),
      BtnDiagnose(new QPushButton(QStringLiteral("Why is no unit listed?"), GBoxDevList)),
      PlSearch(NewLabel(GBoxDevList, "PlSearch", QStringLiteral("Searching..."), QRect(188, 100, 200, 41))),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnCfg(NewPageButton(this, "BtnCfg", "Configure", 492)),
      TimerSearch(new QTimer(this))
{
    LvDevList->setObjectName(QStringLiteral("LvDevList"));
    SetSpokenName(LvDevList, QStringLiteral("Units found"));
    LvDevList->setGeometry(24, 38, 527, 176);
    LvDevList->setColumnCount(2);
    LvDevList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("MAC Address")});
    LvDevList->setColumnWidth(0, 300);
    LvDevList->setColumnWidth(1, 168);
    LvDevList->setRootIsDecorated(false);
    LvDevList->setSelectionMode(QAbstractItemView::SingleSelection);
    LvDevList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvDevList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A LAN of hundreds of units: the list sorts by either column on a
    // click (the order found until then), and typing a name jumps to it.
    LvDevList->SetIncBMP(FormRes()->SortInc);
    LvDevList->SetDecBMP(FormRes()->SortDec);
    // No column is marked as sorted at first, so the rows stay in the order found.
    LvDevList->SetSortColumn(-1);
    connect(LvDevList, &TSortListView::ColumnClick, this, [this](int column) {
        LvDevList->sortItems(column, LvDevList->Increase() ? Qt::AscendingOrder : Qt::DescendingOrder);
        // After a sort moves the rows, the current row is scrolled back into view.
        if (QTreeWidgetItem *current = LvDevList->currentItem())
            LvDevList->scrollToItem(current);
    });
    // The address column runs to the list's edge: no empty header beside it.
    LvDevList->header()->setStretchLastSection(true);
    QFont listFont = LvDevList->font();
    listFont.setFamily(QStringLiteral("Tahoma"));
    listFont.setPixelSize(13);
    LvDevList->setFont(listFont);

    // Refresh sits on the group's bottom row, level with the diagnosis link at the left.
    BtnRefresh->move(466, 222);
    BtnDiagnose->setObjectName(QStringLiteral("BtnDiagnose"));
    BtnDiagnose->setGeometry(24, 222, 300, 21);
    BtnDiagnose->setFlat(true);
    BtnDiagnose->setCursor(Qt::PointingHandCursor);
    BtnDiagnose->setStyleSheet(QStringLiteral("QPushButton { color: #0645AD; text-decoration: underline; "
                                              "text-align: left; border: none; }"));
    // Hidden until OfferDiagnosis shows it.
    BtnDiagnose->hide();
    PlSearch->setAlignment(Qt::AlignCenter);
    // The opaque white background lets the raised label cover the list while a search runs.
    PlSearch->setAutoFillBackground(true);
    QPalette white = PlSearch->palette();
    white.setColor(QPalette::Window, Qt::white);
    PlSearch->setPalette(white);

    TimerSearch->setObjectName(QStringLiteral("TimerSearch"));
    // The timer repeats, but TimerSearchTimer stops it first, so it ends each search once. Its
    // isActive state also tells event whether a search is running.
    TimerSearch->setSingleShot(false);

    SetDefaultButton(BtnCfg);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFrameDevList::BtnRefreshClick);
    connect(BtnCfg, &QPushButton::clicked, this, &TFrameDevList::BtnCfgClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameDevList::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameDevList::BtnExitClick);
    connect(BtnDiagnose, &QPushButton::clicked, this, &TFrameDevList::BtnDiagnoseClick);
    connect(TimerSearch, &QTimer::timeout, this, &TFrameDevList::TimerSearchTimer);
    connect(LvDevList, &QTreeWidget::itemSelectionChanged, this, &TFrameDevList::LvDevListSelectItem);
}

void TFrameDevList::Init()
{
    SkinPage(ImgBG, {BtnRefresh, BtnExit, BtnBack, BtnCfg});
    // The page starts idle, with no search, no overlay, and an empty list with Configure disabled.
    TimerSearch->stop();
    PlSearch->hide();
    ClearList();
    TFrameBase::Init();
}

void TFrameDevList::Done()
{
    ClearList();
}

bool TFrameDevList::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD)
        BtnRefreshClick();
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameDevList::ClearList()
{
    // Configure is disabled because no row is left to select. Rows and m_records are cleared
    // together, since each row's UserRole index points into m_records. Updates are off meanwhile,
    // so a long list is not repainted row by row.
    BtnCfg->setEnabled(false);
    LvDevList->setUpdatesEnabled(false);
    LvDevList->clear();
    m_records.clear();
    LvDevList->setUpdatesEnabled(true);
}

void TFrameDevList::BtnRefreshClick()
{
    ClearList();
    BtnDiagnose->hide();
    TFormUDP *udp = FormUDP();
    // If there is no engine or SendDiscover returns false, the search ends at once, with no timer
    // or overlay.
    if (!udp || !udp->SendDiscover(DiscoverWaitMs, true)) {
        // Test mode walks the wizard without a unit, and so also on a
        // computer without a usable network.
        if (g_Var.NonWorking)
            BtnCfg->setEnabled(true);
        OfferDiagnosis();
        return;
    }
    // Refresh stays disabled until TimerSearchTimer ends the search.
    BtnRefresh->setEnabled(false);
    PlSearch->show();
    PlSearch->raise();
    // The 10000 ms fallback passes through ScaledWait before the timer starts.
    TimerSearch->start(ScaledWait(SearchFallbackMs));
}

void TFrameDevList::TimerSearchTimer()
{
    // Stopping first makes isActive false, so a UM_UDP_TIMEOUT arriving later cannot fill the list
    // a second time.
    TimerSearch->stop();
    QList<DeviceInfo> found;
    if (TFormUDP *udp = FormUDP())
        udp->GetDeviceList(found);
    LvDevList->setUpdatesEnabled(false);
    QList<QTreeWidgetItem *> items;
    items.reserve(found.size());
    for (const DeviceInfo &d : found) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, QString::fromUtf8(FieldText(d.Name)));
        item->setText(1, FormatMAC(d.Mac));
        // The row's record, wherever a sort moves the row.
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(m_records.size()));
        m_records.push_back(d);
        items.append(item);
    }
    LvDevList->addTopLevelItems(items);
    // The new rows are in the order found, so no column is marked as sorted.
    LvDevList->SetSortColumn(-1);
    LvDevList->setUpdatesEnabled(true);
    BtnRefresh->setEnabled(true);
    PlSearch->hide();
    if (g_Var.NonWorking)
        BtnCfg->setEnabled(true);
    if (m_records.empty())
        OfferDiagnosis();
}

void TFrameDevList::OfferDiagnosis()
{
    // The link is shown when there is no INI, or when Setting/Diagnosis reads true. A missing key
    // counts as true.
    if (!g_Var.Ini || g_Var.Ini->ReadBool(QStringLiteral("Setting"), QStringLiteral("Diagnosis"), true))
        BtnDiagnose->show();
}

void TFrameDevList::BtnDiagnoseClick()
{
    TFormDiagnosis::Run(this);
}

void TFrameDevList::LvDevListSelectItem()
{
    // Outside test mode, Configure is enabled only while a row is selected; test mode leaves it as
    // it is.
    if (!g_Var.NonWorking)
        BtnCfg->setEnabled(!LvDevList->selectedItems().isEmpty());
}

void TFrameDevList::BtnCfgClick()
{
    const QList<QTreeWidgetItem *> selected = LvDevList->selectedItems();
    if (!selected.isEmpty()) {
        // The row's stored index picks its record whatever the sort order. An index out of range
        // leaves SelectedDevice unchanged.
        const auto record = selected.first()->data(0, Qt::UserRole).toULongLong();
        if (record < m_records.size())
            g_Var.SelectedDevice = m_records[record];
    } else if (!g_Var.NonWorking) {
        // With no selection, only test mode goes on, keeping whatever SelectedDevice held.
        return;
    }
    // Current and new IP settings, the wireless configuration and the profile are all reset, so
    // later pages do not start from an earlier unit's values.
    g_Var.ResetIPSettings(g_Var.CurIPSettings);
    g_Var.ResetIPSettings(g_Var.NewIPSettings);
    g_Var.ResetWlConfig(g_Var.CurWlConfig);
    g_Var.ResetWlConfig(g_Var.Profile);
    Navigate(NAV_NEXT);
}

void TFrameDevList::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameDevList::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFrameDevList::event(QEvent *event)
{
    if (event->type() == TMessageEvent::EventType()) {
        const auto *m = static_cast<TMessageEvent *>(event);
        // The search is over once the engine has stopped waiting for the
        // discovery; the page's own timer is only the fallback.
        if (m->Msg == UM_UDP_TIMEOUT && m->WParam == REQ_DISCOVER && TimerSearch->isActive())
            TimerSearchTimer();
        return true;
    }
    return TFrameBase::event(event);
}
