#pragma once

#include "ucolorbtn.h"

#include <QRegion>
#include <stdexcept>

// A drawing operation that could not be carried out (shaping a button).
class EInvalidGraphicOperation : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The opaque part of a bitmap as one-row rectangles, one per run of pixels
// whose colour lies farther than tolerance (Euclidean, in RGB) from trans.
// A negative tolerance makes every pixel opaque. Empty when nothing is opaque.
// Throws EInvalidGraphicOperation("!hBatchRgn") when a batch region cannot be
// made.
QRegion RegionFromBitmap(const QImage &bitmap, QRgb trans, qint16 tolerance);

// The skinned button: a face picture per state and, with AutoShape, the
// button's size and mask taken from the opaque pixels of Face. Focused, it
// shows corner brackets (FocusRect) or, shaped, a ring along its outline.
// Setters that reshape throw EInvalidGraphicOperation when shaping fails.
class TTrifaceBtn : public TColorBtn
{
    Q_OBJECT
public:
    explicit TTrifaceBtn(QWidget *parent = nullptr);

    const QImage &Face() const { return m_face; }
    const QImage &FaceOver() const { return m_faceOver; }
    const QImage &FaceDown() const { return m_faceDown; }
    const QImage &FaceDisable() const { return m_faceDisable; }
    bool FocusRect() const { return m_focusRect; }
    bool AutoShape() const { return m_autoShape; }
    QColor TransColor() const { return m_transColor; }
    qint16 TransTolerance() const { return m_transTolerance; }
    bool ShiftOnOver() const { return m_shiftOnOver; }
    bool Hovering() const { return m_hover; }

    void SetFace(const QImage &value);
    void SetFaceOver(const QImage &value);
    void SetFaceDown(const QImage &value);
    void SetFaceDisable(const QImage &value);
    void SetFocusRect(bool value);
    void SetAutoShape(bool value);
    void SetTransColor(const QColor &value);
    void SetTransTolerance(qint16 value);
    void SetShiftOnOver(bool value);
    // With AutoShape the size is that of Face whatever is asked.
    void SetBounds(int left, int top, int width, int height);

    // The face drawn for the current state, before any fallback to Face
    // (null when the classic face is drawn).
    const QImage *PickFace(const TDrawState &state) const;

protected:
    void DoDrawButtonFace(QPainter &p, const TDrawState &state) override;
    void DoDrawButtonText(QPainter &p, const TDrawState &state) override;
    virtual void DoRedrawButton();
    virtual void DoShapeButton();
    virtual QImage DoCreateDIBSection();
    virtual void DrawShiftFace(QPainter &p, const QImage &face);
    // The focus mark of a shaped button: a ring along the inside of its
    // outline, as the corner brackets would be cut away with the corners.
    void DrawFocusRing(QPainter &p);

    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void SetHover(bool value);

    QImage m_face;
    QImage m_faceOver;
    QImage m_faceDown;
    QImage m_faceDisable;
    bool m_focusRect = true;
    bool m_autoShape = false;
    QColor m_transColor{0xFF, 0x00, 0xFF};
    qint16 m_transTolerance = 0;
    bool m_shiftOnOver = false;
    bool m_hover = false;
};
