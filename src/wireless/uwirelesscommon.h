#pragma once

#include <QString>
#include <cstdint>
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

// A settings request got no answer: once per exchange, log out (without a
// wait) and log in again, after which the page repeats the request; the
// second time the exchange fails.
void RetryThroughLogin(bool &retry, TProgressRun &run);
