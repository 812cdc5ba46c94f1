#pragma once

#include "uunitmodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The emulator's files. A configuration file describes the units of one
// process (JSON: {"units": [ {...}, ... ]}; every key optional, missing ones
// take the factory unit's values). A state file holds what each unit keeps
// across restarts (operating mode, IP, wireless and station settings), keyed
// by MAC, and is rewritten after every accepted change.
namespace UnitConfig {

// Parses a configuration. `source` names the input in error texts, which
// read "source:line:column: what" for syntax errors and
// "source: units[1].ip.netmask: what" for a bad value.
bool Parse(const QByteArray &json, const QString &source, QList<UnitModel> &units, QString *error);
bool Load(const QString &path, QList<UnitModel> &units, QString *error);

// Applies a state file over the units. A missing file is a fresh flash, not
// an error; an entry for a MAC that no unit has is kept out and reported in
// `error` only when the file is broken.
bool LoadState(const QString &path, QList<UnitModel> &units, QString *error);
// Writes atomically (a crash leaves the old file).
bool SaveState(const QString &path, const QList<UnitModel> &units, QString *error);

// Line and column (1-based, columns counted in characters) of a byte offset.
void LineColumn(const QByteArray &text, qsizetype offset, int &line, int &column);

} // namespace UnitConfig
