#pragma once

#include "uunitfinder.h"

#include "protocol/udevicerecords.h"
#include "protocol/uunitsession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// swp-ctl's results, as text lines and as JSON. Every JSON document carries
// "schema"; fields are only ever added under the same schema number.
namespace CtlReport {

inline constexpr int Schema = 1;

QJsonObject Document(const char *command);

// Bytes from the network for a terminal: printable UTF-8 as it is; control
// and format characters, a backslash and bytes that are no UTF-8 as \xNN,
// one per byte. (JSON escapes them itself.)
QString TerminalText(const QByteArray &bytes);

QJsonObject UnitJson(const TFoundUnit &unit);
QString UnitLine(const TFoundUnit &unit);

// A unit's settings as read: mode, IP, its wireless settings (access point)
// or station profile (bridge), its WPS PIN.
QJsonObject StateJson(const TSessionData &data);
// The same fields, into a document.
void PutState(QJsonObject &doc, const TSessionData &data);
QStringList StateLines(const TSessionData &data);

// Bytes of a network name: "ssid" as text (invalid UTF-8 replaced) and
// "ssidHex", the bytes themselves.
void PutSsid(QJsonObject &o, const QByteArray &bytes);

QJsonArray SurveyJson(const QList<SurveyEntry> &list);
QStringList SurveyLines(const QList<SurveyEntry> &list);

} // namespace CtlReport
