#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QWidget;
class TProgressRun;

// What the wireless pages share.

// An information box titled MsgTitle with the "Message" text of key.
void ShowMessageKey(QWidget *parent, const char *key, const char *englishDefault);

// A text of the INI file, or the default when there is no INI file.
QString IniText(const QString &section, const QString &key, const QString &defaultValue);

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

// The common course of a settings request under the progress window: a
// login reply starts the request again (or fails the exchange), the
// configuration read-back ends it with success, a lost settings request is
// retried once through logout and a fresh login, a lost login or read-back
// fails. Returns true for a reply to one of requestCodes, which the page
// handles itself.
bool HandleSettingsExchange(TProgressRun &run, bool &retry, unsigned msg, int code, std::intptr_t lParam,
                            std::initializer_list<int> requestCodes, const std::function<void()> &start);
