#include "uframeipeditrect.h"

#include "controls/centeredit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int MinBoxWidth = 116;
constexpr int BoxHeight = 21;
constexpr int DotWidth = 2;
// Clear pixels between a dot and the fields beside it, and at the ends.
constexpr int MinGap = 2;
constexpr QRgb Silver = 0xC0C0C0; // the Windows colour value 12632256

// Where the four fields and the three dots between them go: each field as
// wide as three digits of its font plus the edit's inner margins (2 pixels
// each side) and its caret, so that "255" shows whole and does not scroll
// into the dots.
struct TBoxLayout
{
    int Width = MinBoxWidth;
    int FieldWidth = 0;
    QList<int> FieldLeft;
    QList<int> DotLeft;
};

TBoxLayout LayOut(const QFontMetrics &digits)
{
    TBoxLayout l;
    l.FieldWidth = digits.horizontalAdvance(QStringLiteral("255")) + 5;
    const int needed = 2 + 4 * l.FieldWidth + 3 * DotWidth;
    l.Width = std::max(MinBoxWidth, needed + 8 * MinGap);
    const int gap = (l.Width - needed) / 8;
    int x = 1 + (l.Width - needed - 8 * gap) / 2 + gap;
    for (int i = 0; i < 4; ++i) {
        l.FieldLeft << x;
        x += l.FieldWidth + gap;
        if (i < 3) {
            l.DotLeft << x;
            x += DotWidth + gap;
        }
    }
    return l;
}

// The box's two backgrounds: a framed field with the three dots between the
// octets, on white or on silver, at the screen's resolution.
QPixmap Background(bool enabled, const TBoxLayout &layout, qreal ratio)
{
    QPixmap pixmap((QSizeF(layout.Width, BoxHeight) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(enabled ? Qt::white : QColor(Silver));
    QPainter p(&pixmap);
    p.setPen(QColor(0x7F, 0x9D, 0xB9));
    p.drawRect(0, 0, layout.Width - 1, BoxHeight - 1);
    p.setPen(Qt::black);
    for (int x : layout.DotLeft)
        p.fillRect(x, 13, DotWidth, 2, enabled ? Qt::black : Qt::gray);
    return pixmap;
}

QString CutAtNonDigit(const QString &text)
{
    int n = 0;
    while (n < text.size() && text[n] >= QLatin1Char('0') && text[n] <= QLatin1Char('9'))
        ++n;
    return text.left(n);
}

} // namespace

TFrameIPEditRect::TFrameIPEditRect(QWidget *parent)
    : QFrame(parent), ImgEnableBG(new QLabel(this)), ImgDisableBG(new QLabel(this))
{
    const TBoxLayout layout = LayOut(fontMetrics());
    resize(layout.Width, BoxHeight);
    ImgEnableBG->setObjectName(QStringLiteral("ImgEnableBG"));
    ImgDisableBG->setObjectName(QStringLiteral("ImgDisableBG"));
    ImgEnableBG->setGeometry(0, 0, layout.Width, BoxHeight);
    ImgDisableBG->setGeometry(0, 0, layout.Width, BoxHeight);
    ImgEnableBG->setPixmap(Background(true, layout, devicePixelRatio()));
    ImgDisableBG->setPixmap(Background(false, layout, devicePixelRatio()));
    ImgDisableBG->hide();

    for (int left : layout.FieldLeft) {
        auto *field = new TCenterEdit(this);
        field->setObjectName(QStringLiteral("Edit%1").arg(Fields.size() + 1));
        field->setGeometry(left, 2, layout.FieldWidth, BoxHeight - 4);
        field->setFrame(false);
        field->setMaxLength(3);
        field->setTextMargins(0, 0, 0, 0);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, Qt::white);
        field->setPalette(pal);
        // The box is one stop of the Tab order; the fields take clicks.
        field->setFocusPolicy(Qt::ClickFocus);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, field] { FieldChange(field); });
        Fields << field;
    }
    // Tab passes over a widget that has a focus proxy: the first field is
    // the box's Tab stop.
    Fields.first()->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(Fields.first());
    connect(qApp, &QApplication::focusChanged, this, &TFrameIPEditRect::FocusChanged);
}

int TFrameIPEditRect::NormalisedValue(const QString &text)
{
    const QString digits = CutAtNonDigit(text);
    if (digits.isEmpty())
        return 0;
    if (digits.size() > 3)
        return 255;
    bool ok = false;
    const int v = digits.toInt(&ok);
    if (!ok)
        return 0;
    return v >= 256 ? 255 : v;
}

void TFrameIPEditRect::SetText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < Fields.size(); ++i)
        Fields[i]->setText(i < parts.size() ? parts[i] : QString());
}

QString TFrameIPEditRect::Text() const
{
    bool allEmpty = true;
    for (const TCenterEdit *f : Fields)
        allEmpty = allEmpty && f->text().isEmpty();
    if (allEmpty)
        return QString();
    QStringList values;
    for (const TCenterEdit *f : Fields)
        values << QString::number(NormalisedValue(f->text()));
    return values.join(QLatin1Char('.'));
}

QString TFrameIPEditRect::Octet(int i) const
{
    return i >= 1 && i <= Fields.size() ? Fields[i - 1]->text() : QString();
}

void TFrameIPEditRect::SetEnabled(bool enabled)
{
    ImgEnableBG->setVisible(enabled);
    ImgDisableBG->setVisible(!enabled);
    for (TCenterEdit *f : Fields) {
        QPalette pal = f->palette();
        pal.setColor(QPalette::Base, enabled ? QColor(Qt::white) : QColor(Silver));
        pal.setColor(QPalette::Window, enabled ? QColor(Qt::white) : QColor(Silver));
        f->setPalette(pal);
    }
    setEnabled(enabled);
}

void TFrameIPEditRect::SetName(const QString &name)
{
    setAccessibleName(name);
    for (int i = 0; i < Fields.size(); ++i)
        Fields[i]->setAccessibleName(QStringLiteral("%1, field %2 of %3").arg(name).arg(i + 1).arg(Fields.size()));
}

void TFrameIPEditRect::FrameExit()
{
    if (Text().isEmpty())
        return;
    for (TCenterEdit *f : Fields)
        f->setText(QString::number(NormalisedValue(f->text())));
}

void TFrameIPEditRect::FieldChange(TCenterEdit *field)
{
    const QString text = field->text();
    if (text.isEmpty())
        return;
    // Typing is limited to digits below; a paste is not.
    QString cut = CutAtNonDigit(text);
    if (!cut.isEmpty() && cut.toInt() >= 256)
        cut = QStringLiteral("255");
    if (cut != text) {
        field->setText(cut);
        field->setCursorPosition(static_cast<int>(cut.size()));
    }
}

void TFrameIPEditRect::FocusField(int i, int pos)
{
    if (i < 0 || i >= Fields.size())
        return;
    TCenterEdit *f = Fields[i];
    f->setFocus(Qt::OtherFocusReason);
    if (pos == SelectAll) {
        f->selectAll();
        return;
    }
    f->deselect();
    f->setCursorPosition(pos == CaretAtEnd ? static_cast<int>(f->text().size()) : pos);
}

bool TFrameIPEditRect::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<TCenterEdit *>(watched);
    const int i = static_cast<int>(Fields.indexOf(field));
    if (i < 0 || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool noSelection = field->selectedText().isEmpty();
    const int caret = noSelection ? field->cursorPosition() : field->selectionStart();
    const int length = static_cast<int>(field->text().size());
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QString typed = key->text();

    if (typed == QLatin1String(".")) {
        if (noSelection && caret != 0)
            FocusField(i + 1, SelectAll);
        return true;
    }
    if (key->key() == Qt::Key_Backspace && field->text().isEmpty()) {
        FocusField(i - 1, CaretAtEnd);
        return true;
    }
    if (key->key() == Qt::Key_Left && mods == Qt::NoModifier && noSelection && caret == 0) {
        FocusField(i - 1, CaretAtEnd);
        return true;
    }
    if (key->key() == Qt::Key_Right && mods == Qt::NoModifier && noSelection && caret == length) {
        FocusField(i + 1, 0);
        return true;
    }
    if (typed.size() == 1 && typed[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!typed[0].isDigit() || typed[0].unicode() > '9')
            return true; // digits only
        if (noSelection && length >= 2 && caret == length) {
            // The digit still lands here (the change rules apply to it),
            // then the next field takes over.
            field->insert(typed);
            FocusField(i + 1, SelectAll);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool TFrameIPEditRect::Contains(const QWidget *w) const
{
    return w && (w == this || isAncestorOf(w));
}

void TFrameIPEditRect::FocusChanged(QWidget *old, QWidget *now)
{
    const bool wasIn = Contains(old);
    const bool isIn = Contains(now);
    if (wasIn && !isIn)
        FrameExit();
    else if (!wasIn && isIn)
        emit Entered();
}
