#include "uaccessiblepicture.h"

#include <QLabel>

TAccessiblePicture::TAccessiblePicture(QLabel *label) : QAccessibleWidget(label, QAccessible::Graphic) {}

bool TAccessiblePicture::IsDecoration(const QWidget *label)
{
    return label->accessibleName().isEmpty();
}

QAccessible::State TAccessiblePicture::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    if (IsDecoration(widget()))
        s.invisible = true;
    return s;
}

QString TAccessiblePicture::text(QAccessible::Text t) const
{
    // Without a name of its own a widget borrows a buddy's or its group's
    // title, which would make a decoration speak.
    if (t == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(t);
}
