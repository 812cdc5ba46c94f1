#pragma once

#include <QString>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QObject;
class QTreeWidget;
class QWidget;
class TIniFile;

// The widget helpers. ApplyTexts and ApplyLayout read through the INI file
// object that the caller holds locked (TIniLock).

// Marks a widget as an embedded page: it does its own texts, and its layout
// section is "<outer section>_<its name>".
void MarkEmbeddedPage(QWidget *page);
bool IsEmbeddedPage(const QObject *object);

// Gives a control that shows no caption of its own (the launcher's buttons,
// whose words are painted into their faces; the cabling pictures; a list) the
// name a screen reader reads. ApplyTexts replaces the name, not a caption,
// with the INI text under the control's name, so that a re-branded caption is
// what is read.
void SetSpokenName(QWidget *widget, const QString &name);

// Replaces captions and column titles from the section.
void ApplyTexts(QWidget *container, const QString &section, TIniFile &ini);

// Replaces positions ("<section>_CtrlPos") and visibility
// ("<section>_Visible") of the container's controls.
void ApplyLayout(QWidget *container, const QString &section, TIniFile &ini);

// Selects the first item whose item data equals value; false (selection kept)
// when none does.
bool SelectComboByValue(QComboBox *combo, std::int32_t value);

int ListViewHeaderHeight(const QTreeWidget *listView);

// Moves a dialog to the middle of the window that holds page; for a page
// that is a window of its own, or none, to the middle of the main window.
void CenterOverPage(QWidget *dialog, QWidget *page);

// Gives the edit the focus when its window is visible and it can take it.
void FocusIfPossible(QWidget *edit);
