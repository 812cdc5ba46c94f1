#include "uwraplabel.h"

#include <QPainter>
#include <algorithm>
#include <climits>

namespace {
// Centred in its height like a one-line QLabel beside it; a label given the
// height its text needs is filled from the top.
constexpr int WrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
}

TWrapLabel::TWrapLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

int TWrapLabel::HeightFor(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = std::max(1, width - m.left() - m.right());
    return fontMetrics().boundingRect(QRect(0, 0, inner, INT_MAX), WrapFlags, text()).height() + m.top() + m.bottom();
}

void TWrapLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), WrapFlags, text());
}
