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

// Types the file name into a file dialog's name box and accepts it once the
// dialog takes that name (its folder listing runs in a thread and may rewrite
// the box meanwhile). Gives up after a few seconds with Cancel, so that a
// test fails instead of hanging.
inline void ChooseFile(QFileDialog *d, const QString &path)
{
    const QFileInfo file(path);
    d->setDirectory(file.absolutePath());
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    for (int i = 0; name && i < 300; ++i) {
        QTest::qWait(10);
        name->setText(file.fileName());
        const QStringList chosen = d->selectedFiles();
        if (!chosen.isEmpty() && chosen.constFirst().startsWith(path)) {
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
            return;
        }
    }
    static_cast<QDialog *>(d)->done(QDialog::Rejected);
}
