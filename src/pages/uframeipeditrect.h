#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class TCenterEdit;

// An IPv4 address box: four octet fields of at most three digits that the
// keyboard moves between (".", Backspace in an empty field, arrows at the
// ends, a third digit), normalised when the focus leaves the box.
class TFrameIPEditRect : public QFrame
{
    Q_OBJECT
public:
    explicit TFrameIPEditRect(QWidget *parent = nullptr);

    // The text split at "."; missing parts leave their fields empty.
    void SetText(const QString &text);
    // Empty when all four fields are empty; otherwise the normalised values
    // joined by ".".
    QString Text() const;
    // The raw text of field i (1 to 4); empty for any other i.
    QString Octet(int i) const;
    void SetEnabled(bool enabled);
    // Names the box for a screen reader ("IP Address") and each field by its
    // place in it ("IP Address, field 1 of 4").
    void SetName(const QString &name);

    // A field's value: its text cut at the first non-digit, empty as 0,
    // anything of 256 or more as 255.
    static int NormalisedValue(const QString &text);

    QLabel *ImgEnableBG;
    QLabel *ImgDisableBG;
    // Left to right.
    QList<TCenterEdit *> Fields;

    // Runs when the focus leaves the box: rewrites each field with its
    // normalised value unless all are empty.
    void FrameExit();

signals:
    // The focus came into the box from outside.
    void Entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FieldChange(TCenterEdit *field);
    // Moves the focus to field i with the caret at pos, at the end of its
    // text, or with its text selected as a plain focus change leaves it.
    static constexpr int CaretAtEnd = -1;
    static constexpr int SelectAll = -2;
    void FocusField(int i, int pos);
    void FocusChanged(QWidget *old, QWidget *now);
    bool Contains(const QWidget *w) const;
};
