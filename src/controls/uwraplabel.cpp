#include "uwraplabel.h"

#include <QPainter>
#include <algorithm>
#include <climits>

namespace {
constexpr int WrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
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
