#pragma once

#include <QImage>
#include <QTreeWidget>

// Where DrawHeaderItem puts the parts of one header item.
struct THeaderItemLayout
{
    QRect Arrow;     // empty when no arrow is drawn
    QRect Text;      // empty when no caption is drawn
    QString Caption; // the caption as drawn, elided to fit Text
    Qt::Alignment Alignment;
};

// A report list whose header shows the sort column and direction. It keeps
// and draws the sort state only; the page sorts its items itself in its
// ColumnClick handler, which sees the state HeaderClick has just set. The
// arrow keys always leave the row they stop on selected.
class TSortListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TSortListView(QWidget *parent = nullptr);

    bool Increase() const { return m_increase; }
    int SortColunm() const { return m_sortColumn; }
    int SkipSort1() const { return m_skipSort1; }
    const QImage &IncBMP() const { return m_incBmp; }
    const QImage &DecBMP() const { return m_decBmp; }

    void SetIncrease(bool value);
    void SetSortColumn(int value);
    void SetSkipSort1(int value);
    void SetIncBMP(const QImage &value);
    void SetDecBMP(const QImage &value);

    // The reaction to a click on header item column.
    void HeaderClick(int column);

    THeaderItemLayout HeaderItemLayout(int column, const QRect &itemRect) const;
    void DrawHeaderItem(QPainter &p, int column, const QRect &itemRect) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // With the focus the list's frame is drawn in the skin's blue: the
    // style marks only the current row, and an empty list has none.
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

signals:
    // A click on a header item, after HeaderClick has updated the state.
    void ColumnClick(int column);

private:
    void RepaintHeader();

    bool m_increase = true;
    int m_sortColumn = 0;
    int m_skipSort1 = -1;
    QImage m_incBmp;
    QImage m_decBmp;
};
