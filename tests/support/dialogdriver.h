#pragma once

// Drives the next modal dialog of a type the way a user would: waits for it
// to be shown and settled, then acts on it.

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

template <typename D>
class DialogDriver : public QObject
{
public:
    explicit DialogDriver(std::function<void(D *)> action) : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget()); d && d->isVisible()) {
                m_timer.stop();
                ++Seen;
                m_action(d);
            }
        });
        m_timer.start(10);
    }
    int Seen = 0;

private:
    std::function<void(D *)> m_action;
    QTimer m_timer;
};

// Types the file name into a file dialog's name box and presses Enter, once
// the dialog shows the file's folder (its listing runs in a thread).
inline void ChooseFile(QFileDialog *d, const QString &path)
{
    const QFileInfo file(path);
    d->setDirectory(file.absolutePath());
    QTest::qWait(50);
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    name->setText(file.fileName());
    QTest::keyClick(name, Qt::Key_Return);
}
