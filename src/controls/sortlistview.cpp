#include "sortlistview.h"

#include "ucolorbtn.h"
#include "usharppicture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {

constexpr int TextMargin = 5;
constexpr int ArrowGap = 2;

// The header of a TSortListView: the platform draws each section's frame
// and background, the list view draws caption and arrow.
class TSortHeader : public QHeaderView
{
public:
    explicit TSortHeader(TSortListView *list)
        : QHeaderView(Qt::Horizontal, list)
        , m_list(list)
    {
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        opt.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        painter->save();
        painter->setClipRect(rect);
        m_list->DrawHeaderItem(*painter, logicalIndex, rect);
        painter->restore();
    }

    // Past the last column the header goes on as one empty section, so its
    // shading spans the whole list: the style's own filler there is the
    // window colour, which on the white pages is no header at all.
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        const int used = length() - offset();
        const int rest = viewport()->width() - used;
        if (count() == 0 || rest <= 0)
            return;
        QPainter painter(viewport());
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(isRightToLeft() ? 0 : used, 0, rest, viewport()->height());
        opt.section = count();
        opt.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
    }

private:
    TSortListView *m_list;
};

} // namespace

TSortListView::TSortListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    auto *header = new TSortHeader(this);
    setHeader(header);
    // After setHeader: QTreeView makes the header clickable only when it sorts.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // Connected first, so the page's own handlers already see the new state.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        HeaderClick(column);
        RepaintHeader();
        emit ColumnClick(column);
    });
}

void TSortListView::RepaintHeader()
{
    header()->viewport()->update();
}

void TSortListView::SetIncrease(bool value)
{
    if (value == m_increase)
        return;
    m_increase = value;
    RepaintHeader();
}

void TSortListView::SetSortColumn(int value)
{
    if (value == m_sortColumn)
        return;
    m_sortColumn = value;
    RepaintHeader();
}

void TSortListView::SetSkipSort1(int value)
{
    m_skipSort1 = value;
    if (value == m_sortColumn)
        SetSortColumn(value + 1);
}

void TSortListView::SetIncBMP(const QImage &value)
{
    m_incBmp = value;
    RepaintHeader();
}

void TSortListView::SetDecBMP(const QImage &value)
{
    m_decBmp = value;
    RepaintHeader();
}

void TSortListView::HeaderClick(int column)
{
    if (column == m_skipSort1)
        return;
    if (column == m_sortColumn)
        m_increase = !m_increase;
    else
        m_sortColumn = column;
}

THeaderItemLayout TSortListView::HeaderItemLayout(int column, const QRect &itemRect) const
{
    // Edges as left/right pairs with the right edge exclusive, so that empty
    // rectangles at an edge can be expressed.
    const int rLeft = itemRect.left(), rTop = itemRect.top();
    const int rRight = rLeft + itemRect.width(), rBottom = rTop + itemRect.height();
    const QImage &arrow = m_increase ? m_incBmp : m_decBmp;
    const bool drawArrow = !arrow.isNull() && column == m_sortColumn;

    THeaderItemLayout out;
    int aLeft = rRight;
    if (drawArrow) {
        aLeft = std::max(rRight - arrow.width() - TextMargin, rLeft);
        const int aRight = std::min(aLeft + arrow.width(), rRight);
        const int aTop = std::max(rTop + (itemRect.height() - arrow.height()) / 2, rTop);
        const int aBottom = std::min(aTop + arrow.height(), rBottom);
        out.Arrow = QRect(aLeft, aTop, aRight - aLeft, aBottom - aTop);
    }

    const QTreeWidgetItem *headerItem = this->headerItem();
    const QString caption = headerItem ? headerItem->text(column) : QString();
    Qt::Alignment align = Qt::AlignLeft;
    if (headerItem) {
        const auto a = Qt::Alignment(headerItem->textAlignment(column)) & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            align = Qt::AlignRight;
        else if (a & Qt::AlignHCenter)
            align = Qt::AlignHCenter;
    }
    out.Alignment = QStyle::visualAlignment(layoutDirection(), align);

    int tLeft = rLeft + TextMargin, tRight = rRight - TextMargin;
    if (tLeft >= tRight || caption.isEmpty())
        return out;
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(caption);
    const int h = fm.height();
    // Only a drawn arrow pushes the caption aside; without one the caption
    // keeps its margins.
    if (drawArrow) {
        bool clear = false;
        if (out.Alignment & Qt::AlignLeft)
            clear = aLeft < tLeft + w + ArrowGap;
        else if (out.Alignment & Qt::AlignRight)
            clear = true;
        else
            clear = aLeft < tRight - (tRight - tLeft - w) / 2 + ArrowGap;
        if (clear)
            tRight = aLeft - ArrowGap;
    }
    if (tLeft >= tRight)
        return out;
    const int tTop = rTop + (itemRect.height() - h) / 2;
    out.Text = QRect(tLeft, tTop, tRight - tLeft, h);
    out.Caption = fm.elidedText(caption, Qt::ElideRight, out.Text.width());
    return out;
}

void TSortListView::DrawHeaderItem(QPainter &p, int column, const QRect &itemRect) const
{
    const THeaderItemLayout l = HeaderItemLayout(column, itemRect);
    if (!l.Text.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(l.Text, int(l.Alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextExpandTabs, l.Caption);
    }
    if (!l.Arrow.isEmpty()) {
        const QImage arrow = SharpPicture(m_increase ? m_incBmp : m_decBmp, p.device()->devicePixelRatio());
        const qreal scale = arrow.devicePixelRatio();
        p.drawImage(QRectF(l.Arrow), arrow, QRectF(QPointF(0, 0), QSizeF(l.Arrow.size()) * scale));
    }
}

void TSortListView::keyPressEvent(QKeyEvent *event)
{
    QTreeWidget::keyPressEvent(event);
    // Qt selects a row only when the cursor moves onto it; on the focus the
    // cursor already stands on the first row unselected, so with one row
    // (or at either end) an arrow key would select nothing.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return;
    }
    const QModelIndex current = currentIndex();
    if (selectionMode() == SingleSelection && current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TSortListView::event(QEvent *event)
{
    const bool handled = QTreeWidget::event(event);
    // The list's own paint event is the frame's; the rows are the viewport's.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter p(this);
        p.setClipRegion(QRegion(rect()) - QRegion(contentsRect()));
        p.fillRect(rect(), FocusMarkColor());
    }
    return handled;
}

void TSortListView::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    update();
}

void TSortListView::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    update();
}
