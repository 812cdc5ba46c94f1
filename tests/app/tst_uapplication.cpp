#include "app/uapplication.h"

#include "../guitest.h"

#include <QPushButton>
#include <stdexcept>

namespace {

class TThrowingButton : public QPushButton
{
protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (ThrowStd)
            throw std::runtime_error("bad things");
        throw 42;
    }

public:
    bool ThrowStd = true;
};

} // namespace

// An exception out of an event handler is shown in the error box and the
// program goes on handling events.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void escapedExceptionShownAndSurvived_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        QTest::newRow("std::exception") << true << QStringLiteral("bad things");
        QTest::newRow("anything else") << false << QString();
    }

    void escapedExceptionShownAndSurvived()
    {
        QFETCH(bool, standard);
        QFETCH(QString, text);
        TThrowingButton button;
        button.ThrowStd = standard;
        button.show();
        TMessageBoxAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(ok.Texts, QStringList{text});

        bool stillRunning = false;
        QTimer::singleShot(0, this, [&] { stillRunning = true; });
        QTRY_VERIFY(stillRunning);
        button.hide();
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uapplication.moc"
