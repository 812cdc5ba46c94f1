#pragma once

#include <QString>
#include <optional>

// Secrets come from a file (its first line), the environment, or a prompt
// without echo, not from the command line, where every user could read them
// (the WPS PIN's positional form, kept for scripts, says so in the manual).

// The first line of the file, without its line end; nothing with a reason.
std::optional<QString> ReadSecretFile(const QString &path, QString *error);

// The file when one is named, then the environment variable, then a prompt
// with that label on the terminal (echo off, and back on also when the
// prompt is interrupted). Nothing with a reason when none of them gives one.
std::optional<QString> ResolveSecret(const QString &file, const char *variable, const char *label,
                                     const QString &whatIsMissing, QString *error);

// The unit's password: --password-file, then SWP_PASSWORD, then a prompt.
std::optional<QString> ResolvePassword(const QString &passwordFile, QString *error);
