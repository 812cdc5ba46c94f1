#pragma once

// Helpers shared by the GUI tests.

#include "app/uglobalvar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

// Types text one key at a time, also the characters QTest::keyClicks
// cannot send (it takes ASCII only): each key carries its character, so a
// box's length limit and validator apply as they do to a user.
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Writes <folder>/swp-wizard.ini and loads it as the program's configuration.
inline bool LoadProgramIni(const QString &folder, const QByteArray &ini)
{
    const QString program = folder + QStringLiteral("/swp-wizard");
    QFile f(program + QStringLiteral(".ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini) != ini.size())
        return false;
    f.close();
    return g_Var.LoadConfiguration(program);
}

// Answers every message box that comes up while it lives: notes its caption
// and text and presses the given button.
class TMessageBoxAnswerer : public QObject
{
public:
    explicit TMessageBoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton *button = box->button(m_answer);
            if (!button)
                button = box->buttons().value(0);
            // By keys: one Tab a tick until the button has the focus, then
            // Space, each sent to the box's window as the keyboard would.
            if (m_byKeys && box->focusWidget() != button) {
                if (++m_tabs > 20)
                    return; // a box whose buttons Tab never reaches stays open: the test fails
                QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
                return;
            }
            m_tabs = 0;
            Texts << box->text();
            Captions << box->windowTitle();
            if (Seen)
                Seen(box);
            if (m_byKeys)
                QTest::keyClick(box->windowHandle(), Qt::Key_Space);
            else
                QTest::mouseClick(button, Qt::LeftButton);
        });
        m_timer.start(10);
    }

    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    // Answers with the keyboard instead of the mouse.
    void SetByKeys(bool byKeys) { m_byKeys = byKeys; }

    QStringList Texts;
    QStringList Captions;
    // Called with each box before it is answered, while the page that
    // showed it is still on screen.
    std::function<void(QMessageBox *)> Seen;

private:
    QMessageBox::StandardButton m_answer;
    bool m_byKeys = false;
    int m_tabs = 0;
    QTimer m_timer;
};
