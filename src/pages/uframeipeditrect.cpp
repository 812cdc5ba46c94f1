#include "uframeipeditrect.h"

#include "controls/centeredit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int BoxWidth = 116;
constexpr int BoxHeight = 21;
constexpr QRgb Silver = 0xC0C0C0; // the Windows colour value 12632256

// The box's two backgrounds: a framed field with the three dots between the
// octets, on white or on silver.
QPixmap Background(bool enabled)
{
    QPixmap pixmap(BoxWidth, BoxHeight);
    pixmap.fill(enabled ? Qt::white : QColor(Silver));
    QPainter p(&pixmap);
    p.setPen(QColor(0x7F, 0x9D, 0xB9));
    p.drawRect(0, 0, BoxWidth - 1, BoxHeight - 1);
    p.setPen(Qt::black);
    for (int x : {27, 55, 83})
        p.fillRect(x, 13, 2, 2, enabled ? Qt::black : Qt::gray);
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
    resize(BoxWidth, BoxHeight);
    ImgEnableBG->setObjectName(QStringLiteral("ImgEnableBG"));
    ImgDisableBG->setObjectName(QStringLiteral("ImgDisableBG"));
    ImgEnableBG->setGeometry(0, 0, BoxWidth, BoxHeight);
    ImgDisableBG->setGeometry(0, 0, BoxWidth, BoxHeight);
    ImgEnableBG->setPixmap(Background(true));
    ImgDisableBG->setPixmap(Background(false));
    ImgDisableBG->hide();

    for (int left : {6, 34, 62, 90}) {
        auto *field = new TCenterEdit(this);
        field->setObjectName(QStringLiteral("Edit%1").arg(Fields.size() + 1));
        // Wider than the 14 pixels of the original so that three digits of
        // the platform's font fit; the gaps keep the dots visible.
        field->setGeometry(left - 3, 2, 20, BoxHeight - 4);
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
