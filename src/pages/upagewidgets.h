#pragma once

#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

// Small builders for the device pages' controls: named (so that the INI can
// replace their texts and positions) and placed.

// A group box with a white background.
QGroupBox *NewWhiteGroup(QWidget *parent, const char *name, const QString &title, const QRect &geometry);
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry);
QRadioButton *NewRadio(QWidget *parent, const char *name, const QString &text, const QRect &geometry);

// Bold text, optionally in a colour given as the Windows colour value
// 0x00BBGGRR (the pages' dark grey is 5197647); -1 keeps the colour.
void MakeBold(QWidget *widget, int colorRef = -1);
