#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QGroupBox;
class QWidget;
class TFormProgress;

// What the wireless pages share.

// An information box titled MsgTitle with the "Message" text of key.
void ShowMessageKey(QWidget *parent, const char *key, const char *englishDefault);

// A text of the INI file, or the default when there is no INI file.
QString IniText(const QString &section, const QString &key, const QString &defaultValue);

// The white group box every wireless page draws its controls on.
QGroupBox *NewWhiteGroup(QWidget *page, const char *name, const QString &caption, const QRect &geometry);

// Items of a drop-down list: display text paired with its value.
void FillCombo(QComboBox *combo, std::initializer_list<std::pair<std::int32_t, QString>> items);
// The value of the selected item, or fallback when none is selected.
std::int32_t ComboValue(const QComboBox *combo, std::int32_t fallback);

// Display names of the wireless values (empty outside their ranges).
QString WirelessModeName(std::int32_t mode);
QString SecurityName(std::int32_t mode);
QString WepLengthName(std::int32_t length);
QString AuthenName(std::int32_t mode);
QString WpaModeName(std::int32_t mode);
QString CipherName(std::int32_t cipher);

// One exchange under the modal progress window: holder refers to the window
// while it runs (the page's message handler ends it through holder); start
// is called on its first tick. Returns the window's result (1 success).
int RunProgress(QWidget *page, QPointer<TFormProgress> &holder, std::function<void()> start);

// True while the window of a running exchange is still up. A handler that
// has re-entered the event loop (a wait, a message box) asks this before it
// touches the window again: the window may have ended meanwhile.
bool ProgressAlive(const QPointer<TFormProgress> &holder);

// Ends a running exchange with result (1 success, 2 failure); nothing when
// the window has already ended.
void EndProgress(const QPointer<TFormProgress> &holder, int result);

// A settings request got no answer: once per exchange, log out (without a
// wait) and log in again, after which the page repeats the request; the
// second time the exchange fails.
void RetryThroughLogin(bool &retry, const QPointer<TFormProgress> &holder);
