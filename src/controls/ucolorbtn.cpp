#include "ucolorbtn.h"

#include <QPainter>

namespace {

// The Windows window-frame colour: outlines and the bottom-right edge.
const QColor FrameColor(Qt::black);

// A glyph reduced to its shape, filled with one colour.
QImage Silhouette(const QImage &glyph, const QColor &color)
{
    QImage out(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace

QColor FocusMarkColor()
{
    return {0x1B, 0x5E, 0xAE};
}

TColorBtn::TColorBtn(QWidget *parent)
    : QPushButton(parent)
    , m_colorLo(palette().color(QPalette::Dark))
    , m_colorHi(palette().color(QPalette::Light))
{
}

void TColorBtn::SetColorLo(const QColor &value)
{
    if (value == m_colorLo)
        return;
    m_colorLo = value;
    update();
}

void TColorBtn::SetColorHi(const QColor &value)
{
    if (value == m_colorHi)
        return;
    m_colorHi = value;
    update();
}

void TColorBtn::SetGlyphs(const TImageList *value)
{
    if (value == m_glyphs)
        return;
    m_glyphs = value;
    update();
}

void TColorBtn::SetGlyphIndex(int value)
{
    if (value == m_glyphIndex)
        return;
    m_glyphIndex = value;
    update();
}

TDrawState TColorBtn::CurrentDrawState() const
{
    TDrawState s;
    s.Selected = isDown();
    s.Disabled = !isEnabled();
    s.Focused = hasFocus();
    return s;
}

void TColorBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TDrawState state = CurrentDrawState();
    p.save();
    DoDrawButtonFace(p, state);
    p.restore();
    p.save();
    DoDrawButtonGlyph(p, state);
    p.restore();
    p.save();
    DoDrawButtonText(p, state);
    p.restore();
}

void TColorBtn::DoDrawButtonFace(QPainter &p, const TDrawState &state)
{
    QRect r = rect();
    const QColor face = palette().color(QPalette::Button);
    if (state.Focused || isDefault()) {
        p.setPen(FrameColor);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (state.Selected) {
        p.fillRect(r, face);
        p.setPen(m_colorLo);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    p.fillRect(r, face);
    p.setPen(m_colorHi);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(FrameColor);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(m_colorLo);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
}

const QImage *TColorBtn::CurrentGlyph() const
{
    if (!m_glyphs || m_glyphIndex < 0 || m_glyphIndex >= m_glyphs->size())
        return nullptr;
    const QImage &g = m_glyphs->at(m_glyphIndex);
    return g.isNull() ? nullptr : &g;
}

void TColorBtn::DoDrawButtonText(QPainter &p, const TDrawState &state)
{
    QRect r(0, 0, width(), height());
    if (const QImage *glyph = CurrentGlyph())
        r.setLeft(r.left() + glyph->width() + 6);
    DrawCaption(p, r, state);
}

void TColorBtn::DrawCaption(QPainter &p, const QRect &area, const TDrawState &state)
{
    if (text().isEmpty())
        return;
    QRect r = area;
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextHideMnemonic;
    if (state.Selected)
        r.translate(1, 1);
    if (state.Disabled) {
        p.setPen(m_colorHi);
        p.drawText(r.translated(1, 1), flags, text());
        p.setPen(m_colorLo);
    } else {
        p.setPen(palette().color(QPalette::ButtonText));
    }
    p.drawText(r, flags, text());
    if (state.Focused) {
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    }
}

void TColorBtn::DoDrawButtonGlyph(QPainter &p, const TDrawState &state)
{
    const QImage *glyph = CurrentGlyph();
    if (!glyph)
        return;
    const int captionWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    int x = qRound((width() - captionWidth - glyph->width() - 2) / 2.0);
    int y = qRound((height() - glyph->height() + 2) / 2.0);
    if (state.Selected) {
        ++x;
        ++y;
    }
    if (state.Disabled) {
        p.drawImage(x + 1, y + 1, Silhouette(*glyph, m_colorHi));
        p.drawImage(x, y, Silhouette(*glyph, m_colorLo));
    } else {
        p.drawImage(x, y, *glyph);
    }
}
