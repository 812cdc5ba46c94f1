#include "usurveylist.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uguiutility.h"
#include "app/uutility.h"
#include "controls/usharppicture.h"
#include "platform/umessages.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {
constexpr int ColIcon = 0;
constexpr int ColSignal = 3;

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

const TImageList &Icons()
{
    return FormRes()->ImgsType;
}
} // namespace

QString EncryptionText(int code)
{
    static const char *const texts[] = {"Not Used", "WEP", "TKIP", "AES", "TKIP/AES"};
    return code >= 0 && code < 5 ? QString::fromLatin1(texts[code]) : QString();
}

QString AuthenticationText(int code, bool wpsList)
{
    static const char *const texts[] = {"OPEN", "", "WPA-PSK", "WPA2-PSK", "WPA-PSK/WPA2-PSK", "WPA", "WPA2", "WPA/WPA2"};
    const int limit = wpsList ? 5 : 8;
    return code >= 0 && code < limit ? QString::fromLatin1(texts[code]) : QString();
}

int RowIconIndex(const SurveyEntry &entry)
{
    return (entry.Flag47 != 0 ? 1 : 0) + (entry.Authentication != 0 ? 2 : 0);
}

int SignalIconIndex(int signal)
{
    return 4 + std::clamp(signal / 20, 0, 4);
}

TSurveyItem::TSurveyItem(const SurveyEntry &entry, bool wpsList)
    : Entry(entry), RowIcon(RowIconIndex(entry)), SignalIcon(SignalIconIndex(entry.Signal))
{
    // What the row's icon shows, as words.
    setData(ColIcon, Qt::AccessibleTextRole,
            entry.Authentication != 0 ? QStringLiteral("Secured") : QStringLiteral("Open"));
    setText(1, SsidText(entry.Ssid));
    setData(1, Qt::ToolTipRole, text(1));
    setText(2, QString::number(entry.Channel));
    setText(3, QStringLiteral("%1%").arg(entry.Signal));
    setText(4, EncryptionText(entry.Encryption));
    setText(5, AuthenticationText(entry.Authentication, wpsList));
    setText(6, FormatMAC(entry.Bssid));
    setTextAlignment(2, Qt::AlignCenter);
    setTextAlignment(4, Qt::AlignCenter);
    setTextAlignment(5, Qt::AlignCenter);
}

TSurveyListView::TSurveyListView(QWidget *parent, bool wpsList) : TSortListView(parent), m_wpsList(wpsList)
{
    setObjectName(QStringLiteral("SurveyList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setColumnCount(7);
    SetSpokenName(this, QStringLiteral("Access points"));
    // The icon column has no title on screen; a screen reader reads one.
    headerItem()->setData(ColIcon, Qt::AccessibleTextRole, QStringLiteral("Security"));
    setHeaderLabels({QString(), QStringLiteral("SSID"), QStringLiteral("Channel"), QStringLiteral("Signal"),
                     QStringLiteral("Encryption"), QStringLiteral("Authentication"), QStringLiteral("BSSID")});
    // The WPS window's list is narrower: its SSID column gives way so that
    // the BSSID keeps clear of the list's edge, also beside a scroll bar.
    static const int widths[] = {30, 115, 50, 60, 70, 80, 110};
    std::copy(std::begin(widths), std::end(widths), m_widths.begin());
    if (wpsList)
        m_widths[1] = 95;
    for (int i = 0; i < 7; ++i)
        setColumnWidth(i, m_widths[i]);
    header()->setStretchLastSection(false);
    headerItem()->setTextAlignment(2, Qt::AlignCenter);
    headerItem()->setTextAlignment(4, Qt::AlignCenter);
    headerItem()->setTextAlignment(5, Qt::AlignCenter);
    SetIncrease(false);
    SetSortColumn(3);
    SetSkipSort1(0);
    SetIncBMP(FormRes()->SortInc);
    SetDecBMP(FormRes()->SortDec);
    connect(this, &TSortListView::ColumnClick, this, [this](int column) {
        if (column != ColIcon)
            SortItems();
    });
}

TSurveyItem *TSurveyListView::Row(int index) const
{
    return static_cast<TSurveyItem *>(topLevelItem(index));
}

TSurveyItem *TSurveyListView::Selected() const
{
    const QList<QTreeWidgetItem *> items = selectedItems();
    return items.isEmpty() ? nullptr : static_cast<TSurveyItem *>(items.constFirst());
}

void TSurveyListView::AddEntries(const QList<SurveyEntry> &entries)
{
    const QSize rowSize(0, RowHeight());
    for (const SurveyEntry &entry : entries) {
        auto *item = new TSurveyItem(entry, m_wpsList);
        item->setSizeHint(ColIcon, rowSize);
        addTopLevelItem(item);
    }
    FitSecurityColumns();
    SortItems();
}

void TSurveyListView::FitSecurityColumns()
{
    // The encryption and authentication words say what a network asks for:
    // their columns take the longest one listed whole, and the network name
    // (whose cell tells it whole in a tooltip) gives up the room.
    const QFontMetrics fm = viewport()->fontMetrics();
    int taken = 0;
    for (int column : {4, 5}) {
        int need = m_widths[column];
        for (int i = 0; i < topLevelItemCount(); ++i)
            need = std::max(need, fm.horizontalAdvance(topLevelItem(i)->text(column)) + 11);
        setColumnWidth(column, need);
        taken += need - m_widths[column];
    }
    setColumnWidth(1, std::max(m_widths[1] - taken, 40));
}

int TSurveyListView::RowHeight() const
{
    // A row holds its icons whole, with a line between them and the next row.
    const TImageList &icons = Icons();
    const int icon = icons.isEmpty() ? 0 : qCeil(icons.constFirst().deviceIndependentSize().height());
    return std::max(icon + 1, fontMetrics().height() + 2);
}

int TSurveyListView::Compare(const TSurveyItem &a, const TSurveyItem &b) const
{
    const int k = SortColunm() - 1;
    int r;
    if (SortColunm() <= 0) {
        r = QString::compare(a.text(0), b.text(0), Qt::CaseInsensitive);
    } else if (k == 1) {
        r = Sign(static_cast<long long>(static_cast<unsigned>(a.Entry.Channel))
                 - static_cast<long long>(static_cast<unsigned>(b.Entry.Channel)));
    } else if (k == 2) {
        r = Sign(static_cast<long long>(a.Entry.Signal) - b.Entry.Signal);
    } else if (k == 5) {
        r = Sign(std::memcmp(a.Entry.Bssid, b.Entry.Bssid, 6));
    } else {
        r = QString::compare(a.text(k + 1), b.text(k + 1), Qt::CaseInsensitive);
    }
    return Increase() ? r : -r;
}

void TSurveyListView::SortItems()
{
    QTreeWidgetItem *selected = Selected();
    QList<TSurveyItem *> rows;
    while (topLevelItemCount() > 0)
        rows.append(static_cast<TSurveyItem *>(takeTopLevelItem(0)));
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const TSurveyItem *a, const TSurveyItem *b) { return Compare(*a, *b) < 0; });
    for (TSurveyItem *row : rows)
        addTopLevelItem(row);
    if (selected)
        selected->setSelected(true);
}

void TSurveyListView::paintEvent(QPaintEvent *event)
{
    // The stripes run down the whole client area, also below the last row.
    const TImageList &icons = Icons();
    if (!icons.isEmpty()) {
        QPainter p(viewport());
        int rowHeight = RowHeight();
        int top = 2;
        int number = 0;
        if (topLevelItemCount() > 0) {
            const QModelIndex first = indexAt(QPoint(1, 1));
            const QModelIndex at = first.isValid() ? first : model()->index(0, 0);
            const QRect r = visualRect(at);
            rowHeight = std::max(1, r.height());
            top = r.top();
            number = at.row();
        }
        for (int y = top; y < viewport()->height(); y += rowHeight, ++number)
            p.fillRect(0, y, viewport()->width(), rowHeight, number % 2 ? QColor(StripeYellow) : QColor(Qt::white));
    }
    TSortListView::paintEvent(event);
}

void TSurveyListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *item = static_cast<const TSurveyItem *>(itemFromIndex(index));
    if (!item)
        return;
    painter->save();
    const QRect row = option.rect;
    if (item->isSelected()) {
        painter->setPen(QColor(SelectionPen));
        painter->setBrush(QColor(SelectionBrush));
        painter->drawRect(row.adjusted(0, 0, -1, -2));
    }
    painter->setPen(item->Entry.Flag0 ? QColor(Qt::blue) : QColor(Qt::black));
    const TImageList &icons = Icons();
    int left = row.left() + 1;
    for (int column = 0; column < columnCount(); ++column) {
        const int width = header()->sectionSize(column);
        if (header()->isSectionHidden(column) || width <= 0)
            continue;
        QRect cell(left, row.top(), width - 1, row.height() - 1);
        left += width;
        const int image = column == ColIcon ? item->RowIcon : column == ColSignal ? item->SignalIcon : -1;
        if (image >= 0 && image < icons.size()) {
            const QImage &icon = icons.at(image);
            painter->drawImage(QRect(QPoint(cell.left() + 1, cell.top()), icon.size()),
                               SharpPicture(icon, painter->device()->devicePixelRatio()));
            cell.setLeft(cell.left() + icon.width() + 1);
        }
        const QString text = item->text(column);
        if (text.isEmpty())
            continue;
        const QRect textRect = cell.adjusted(5, 0, -5, 0);
        if (textRect.width() <= 0)
            continue;
        const Qt::Alignment h = Qt::Alignment(item->textAlignment(column)) & Qt::AlignHorizontal_Mask;
        const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, static_cast<int>((h ? h : Qt::AlignLeft) | Qt::AlignVCenter), shown);
    }
    painter->restore();
}

QLabel *NewSearchPanel(QWidget *parent, const QRect &geometry)
{
    auto *panel = new QLabel(QStringLiteral("Searching..."), parent);
    panel->setObjectName(QStringLiteral("PlSearch"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    panel->setGeometry(geometry);
    panel->hide();
    return panel;
}

void TSurveyRun::Start() const
{
    // Whatever ran before (a survey of an earlier visit, a login) is over
    // for this list: it starts from an empty list with its buttons reset.
    List->clear();
    TFormUDP *udp = FormUDP();
    if (udp && !udp->LoggedIn) {
        Refresh->setEnabled(true);
        Search->hide();
        udp->SendLogin(5000);
        return;
    }
    Refresh->setEnabled(false);
    Search->show();
    Search->raise();
    if (udp)
        udp->SendSiteSurvey(7000);
}

bool TSurveyRun::Message(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) const
{
    if (msg == UM_UDP_REPLY && wParam == REQ_LOGIN && lParam != 0) {
        Start();
        return false;
    }
    // Only the survey's own request and the login before it end a survey; a
    // late time-out of another page's request is not the end of this one.
    const bool ownReply = msg == UM_UDP_REPLY && wParam == REQ_SITE_SURVEY;
    const bool ownTimeout = msg == UM_UDP_TIMEOUT && (wParam == REQ_SITE_SURVEY || wParam == REQ_LOGIN);
    if (!ownReply && !ownTimeout)
        return false;
    QList<SurveyEntry> entries;
    if (TFormUDP *udp = FormUDP()) {
        // No answer to a survey: the unit may have ended the session without
        // a word. The next Refresh logs in afresh instead of asking a unit
        // that no longer listens to this session.
        if (msg == UM_UDP_TIMEOUT && wParam == REQ_SITE_SURVEY && udp->LoggedIn)
            udp->SendLogout(0);
        if (WpsOnly)
            udp->GetWpsSurveyList(entries);
        else
            udp->GetSurveyList(entries);
    }
    // The engine's list is the whole result, also when it is an earlier
    // survey's (a time-out): it replaces the rows rather than adding to them.
    List->clear();
    List->AddEntries(entries);
    Refresh->setEnabled(true);
    Search->hide();
    return true;
}
