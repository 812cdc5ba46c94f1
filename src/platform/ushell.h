#pragma once

#include <QString>
#include <memory>

// The desktop's shell services: which program opens a file, and opening a
// file, folder or address with it. Tests install their own implementation.
class CShell
{
public:
    virtual ~CShell() = default;

    // The desktop file of the default application for the file's MIME type,
    // empty when none is associated.
    virtual QString DefaultApplication(const QString &path);

    // Opens a file, folder or URL with the desktop's default program. True
    // when the opener was started and reported success.
    virtual bool Open(const QString &target);

    // The shell in use; never null.
    static CShell &Instance();
    // Replaces the shell (null restores the desktop one); returns the old one.
    static std::unique_ptr<CShell> Install(std::unique_ptr<CShell> shell);
};
