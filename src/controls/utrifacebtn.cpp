#include "utrifacebtn.h"

#include "usharppicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

namespace {

// Rectangles handed to QRegion at once; keeps each step of the union small.
constexpr int RegionBatch = 1000;
constexpr int BracketArm = 7;
constexpr int FocusRingWidth = 2;

bool IsTransparent(const uchar *px, int r, int g, int b, qint64 limit)
{
    const qint64 dr = px[0] - r, dg = px[1] - g, db = px[2] - b;
    return dr * dr + dg * dg + db * db <= limit;
}

} // namespace

QRegion RegionFromBitmap(const QImage &bitmap, QRgb trans, qint16 tolerance)
{
    const QImage rgb = bitmap.format() == QImage::Format_RGB888 ? bitmap
                                                                : bitmap.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const int tr = qRed(trans), tg = qGreen(trans), tb = qBlue(trans);
    // No pixel is within a negative distance; otherwise compare squares.
    const qint64 limit = tolerance < 0 ? -1 : qint64(tolerance) * tolerance;
    auto opaque = [&](const uchar *row, int x) { return !IsTransparent(row + 3 * x, tr, tg, tb, limit); };

    // Pass 1 counts the runs so that pass 2 fills a buffer of the exact size.
    qsizetype runs = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *row = rgb.constScanLine(y);
        bool inRun = false;
        for (int x = 0; x < w; ++x) {
            const bool o = opaque(row, x);
            if (o && !inRun)
                ++runs;
            inRun = o;
        }
    }
    std::vector<QRect> rects;
    rects.reserve(size_t(runs));
    for (int y = 0; y < h; ++y) {
        const uchar *row = rgb.constScanLine(y);
        int x = 0;
        while (x < w) {
            if (!opaque(row, x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && opaque(row, x))
                ++x;
            rects.emplace_back(start, y, x - start, 1);
        }
    }

    QRegion result;
    for (size_t i = 0; i < rects.size(); i += RegionBatch) {
        const int n = int(std::min<size_t>(RegionBatch, rects.size() - i));
        QRegion batch;
        batch.setRects(rects.data() + i, n);
        if (batch.isEmpty())
            throw EInvalidGraphicOperation("!hBatchRgn");
        result = result.united(batch);
    }
    return result;
}

TTrifaceBtn::TTrifaceBtn(QWidget *parent)
    : TColorBtn(parent)
{
    setMouseTracking(true);
}

void TTrifaceBtn::SetFace(const QImage &value)
{
    m_face = value;
    if (m_face.isNull() && m_autoShape) {
        SetAutoShape(false);
        return;
    }
    DoShapeButton();
    DoRedrawButton();
}

void TTrifaceBtn::SetFaceOver(const QImage &value)
{
    m_faceOver = value;
    DoRedrawButton();
}

void TTrifaceBtn::SetFaceDown(const QImage &value)
{
    m_faceDown = value;
    DoRedrawButton();
}

void TTrifaceBtn::SetFaceDisable(const QImage &value)
{
    m_faceDisable = value;
    DoRedrawButton();
}

void TTrifaceBtn::SetAutoShape(bool value)
{
    m_autoShape = value && !m_face.isNull();
    DoShapeButton();
    if (m_autoShape && m_focusRect)
        SetFocusRect(false);
    else
        DoRedrawButton();
}

void TTrifaceBtn::SetFocusRect(bool value)
{
    if (value && m_autoShape) {
        SetAutoShape(false);
        return;
    }
    m_focusRect = value;
    DoRedrawButton();
}

void TTrifaceBtn::SetTransColor(const QColor &value)
{
    m_transColor = value;
    DoShapeButton();
    DoRedrawButton();
}

void TTrifaceBtn::SetTransTolerance(qint16 value)
{
    m_transTolerance = value;
    DoShapeButton();
    DoRedrawButton();
}

void TTrifaceBtn::SetShiftOnOver(bool value)
{
    m_shiftOnOver = value;
    DoRedrawButton();
}

void TTrifaceBtn::SetBounds(int left, int top, int width, int height)
{
    if (m_autoShape && !m_face.isNull()) {
        width = m_face.width();
        height = m_face.height();
    }
    setGeometry(left, top, width, height);
}

QImage TTrifaceBtn::DoCreateDIBSection()
{
    return m_face.convertToFormat(QImage::Format_RGB888);
}

void TTrifaceBtn::DoShapeButton()
{
    if (!m_autoShape || m_face.isNull()) {
        clearMask();
        return;
    }
    setGeometry(x(), y(), m_face.width(), m_face.height());
    const QImage dib = DoCreateDIBSection();
    if (dib.isNull())
        throw EInvalidGraphicOperation("Failed to create DIB section.");
    const QRegion region = RegionFromBitmap(dib, m_transColor.rgb(), m_transTolerance);
    if (region.isEmpty())
        throw EInvalidGraphicOperation("Failed to create region.");
    setMask(region);
    if (mask() != region)
        throw EInvalidGraphicOperation("Failed to set window region.");
}

void TTrifaceBtn::DoRedrawButton()
{
    // Repaint the parent under the button too: where the face is cut away
    // the page background must show.
    if (QWidget *parent = parentWidget())
        parent->update(geometry());
    else
        update();
}

const QImage *TTrifaceBtn::PickFace(const TDrawState &state) const
{
    const QImage *picked;
    if (state.Disabled || !isEnabled())
        picked = &m_faceDisable;
    else if (state.Selected)
        picked = &m_faceDown;
    else if (m_hover && !m_shiftOnOver)
        picked = &m_faceOver;
    else if (m_hover && m_shiftOnOver)
        picked = m_faceOver.isNull() ? &m_face : &m_faceOver;
    else
        picked = &m_face;
    if (picked->isNull())
        picked = &m_face;
    return picked->isNull() ? nullptr : picked;
}

void TTrifaceBtn::DoDrawButtonFace(QPainter &p, const TDrawState &state)
{
    const QImage *face = PickFace(state);
    if (!face) {
        TColorBtn::DoDrawButtonFace(p, state);
        return;
    }
    // The face fills the button whatever its resolution.
    const QImage sharp = SharpPicture(*face, devicePixelRatio(), m_autoShape ? m_transColor : QColor());
    if (m_shiftOnOver && m_hover && isEnabled() && !state.Disabled && !state.Selected)
        DrawShiftFace(p, sharp);
    else
        p.drawImage(rect(), sharp);
    if (m_focusRect && state.Focused) {
        const int r = width() - 1, b = height() - 1, a = BracketArm - 1;
        p.setPen(Qt::black);
        p.drawLine(0, 0, a, 0);
        p.drawLine(0, 0, 0, a);
        p.drawLine(r - a, 0, r, 0);
        p.drawLine(r, 0, r, a);
        p.drawLine(0, b, a, b);
        p.drawLine(0, b - a, 0, b);
        p.drawLine(r - a, b, r, b);
        p.drawLine(r, b - a, r, b);
    }
    if (m_autoShape && state.Focused)
        DrawFocusRing(p);
}

void TTrifaceBtn::DrawFocusRing(QPainter &p)
{
    const QRegion shape = mask().isEmpty() ? QRegion(rect()) : mask();
    QRegion inner = shape;
    for (const QPoint d : {QPoint(FocusRingWidth, 0), QPoint(-FocusRingWidth, 0), QPoint(0, FocusRingWidth),
                           QPoint(0, -FocusRingWidth)})
        inner &= shape.translated(d);
    p.save();
    p.setClipRegion(shape - inner);
    p.fillRect(rect(), FocusMarkColor());
    p.restore();
}

void TTrifaceBtn::DrawShiftFace(QPainter &p, const QImage &face)
{
    p.drawImage(rect().translated(-1, -1), face);
}

void TTrifaceBtn::DoDrawButtonText(QPainter &p, const TDrawState &state)
{
    if (text().isEmpty())
        return;
    TDrawState s = state;
    if (!m_face.isNull())
        s.Focused = false;
    if (m_shiftOnOver && m_hover && !s.Disabled && !s.Selected) {
        DrawCaption(p, rect().translated(-1, -1), s);
        return;
    }
    TColorBtn::DoDrawButtonText(p, s);
}

void TTrifaceBtn::SetHover(bool value)
{
    if (value == m_hover)
        return;
    m_hover = value;
    DoRedrawButton();
}

void TTrifaceBtn::mouseMoveEvent(QMouseEvent *event)
{
    SetHover(rect().contains(event->position().toPoint()));
    TColorBtn::mouseMoveEvent(event);
}

void TTrifaceBtn::enterEvent(QEnterEvent *event)
{
    SetHover(rect().contains(event->position().toPoint()));
    TColorBtn::enterEvent(event);
}

void TTrifaceBtn::leaveEvent(QEvent *event)
{
    SetHover(false);
    TColorBtn::leaveEvent(event);
}
