#pragma once

#include <QString>
#include <optional>

// Secrets never come from the command line, where every user could read
// them: a file (its first line), the environment, or a prompt without echo.

// The first line of the file, without its line end; nothing with a reason.
std::optional<QString> ReadSecretFile(const QString &path, QString *error);

// The unit's password: --password-file, then SWP_PASSWORD, then a prompt on
// the terminal. Nothing with a reason when none of them gives one.
std::optional<QString> ResolvePassword(const QString &passwordFile, QString *error);
