#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPushButton>

class QPainter;

// A row of same-sized pictures addressed by index (glyphs, list icons).
// Controls refer to one without owning it.
using TImageList = QList<QImage>;

// The colour of the keyboard focus marks on skinned controls: the skin's
// deep blue, dark enough to stand out on the light faces.
QColor FocusMarkColor();

// What the paint request says about the button.
struct TDrawState
{
    bool Selected = false; // pressed
    bool Disabled = false;
    bool Focused = false;
};

// A push button that draws everything itself: a classic 3-D face, an optional
// glyph from an image list, and its caption. Derived classes replace the three
// drawing steps. A double click reaches QAbstractButton as a second press
// (QWidget's default), so it counts as one more click.
class TColorBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit TColorBtn(QWidget *parent = nullptr);

    QColor ColorLo() const { return m_colorLo; }
    QColor ColorHi() const { return m_colorHi; }
    const TImageList *Glyphs() const { return m_glyphs; }
    int GlyphIndex() const { return m_glyphIndex; }

    void SetColorLo(const QColor &value);
    void SetColorHi(const QColor &value);
    void SetGlyphs(const TImageList *value);
    void SetGlyphIndex(int value);

protected:
    virtual void DoDrawButtonFace(QPainter &p, const TDrawState &state);
    virtual void DoDrawButtonText(QPainter &p, const TDrawState &state);
    virtual void DoDrawButtonGlyph(QPainter &p, const TDrawState &state);
    // Caption drawing within r, shared with derived classes.
    void DrawCaption(QPainter &p, const QRect &r, const TDrawState &state);
    // The glyph to draw, or null.
    const QImage *CurrentGlyph() const;

    TDrawState CurrentDrawState() const;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colorLo;
    QColor m_colorHi;
    const TImageList *m_glyphs = nullptr;
    int m_glyphIndex = 0;
};
