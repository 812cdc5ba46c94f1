#pragma once

#include <QAccessibleWidget>

class QLabel;

// A label that shows a picture. Named, it is an image with those words (the
// cabling pictures). Unnamed, it only decorates (backgrounds, frames): it is
// reported as not showing, so that a screen reader passes over it.
class TAccessiblePicture : public QAccessibleWidget
{
public:
    explicit TAccessiblePicture(QLabel *label);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // Whether the picture only decorates.
    static bool IsDecoration(const QWidget *label);
};
