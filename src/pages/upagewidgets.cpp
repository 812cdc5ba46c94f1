#include "upagewidgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

QGroupBox *NewWhiteGroup(QWidget *parent, const char *name, const QString &title, const QRect &geometry)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    group->setAutoFillBackground(true);
    QPalette white = group->palette();
    white.setColor(QPalette::Window, Qt::white);
    group->setPalette(white);
    return group;
}

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QRadioButton *NewRadio(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(geometry);
    return radio;
}

void MakeBold(QWidget *widget, int colorRef)
{
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
    if (colorRef >= 0) {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::WindowText, QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF));
        widget->setPalette(pal);
    }
}
