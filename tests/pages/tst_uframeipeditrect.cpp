#include "controls/centeredit.h"
#include "pages/uframeipeditrect.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The IP address box: the keys that move between its fields, the change
// rule for pasted and typed text, normalising on leaving, and its text.
class TestIPEditRect : public QObject
{
    Q_OBJECT

    struct Box
    {
        QWidget window;
        TFrameIPEditRect *box = new TFrameIPEditRect(&window);
        QLineEdit *outside = new QLineEdit(&window);
        Box()
        {
            outside->move(0, 40);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        int Focused() const
        {
            return static_cast<int>(box->Fields.indexOf(qobject_cast<TCenterEdit *>(QApplication::focusWidget())));
        }
        QStringList Texts() const
        {
            QStringList t;
            for (const TCenterEdit *f : box->Fields)
                t << f->text();
            return t;
        }
    };

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void keys_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("caret");
        // Typed text; "<" is Left, ">" Right, "~" Backspace.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("caretAfter");
        const QStringList empty{"", "", "", ""};
        QTest::newRow("three digits fill a field and move on") << empty << 0 << 0 << "192" << QStringList{"192", "", "", ""} << 1 << 0;
        QTest::newRow("typing an address") << empty << 0 << 0 << "10.0.0.1" << QStringList{"10", "0", "0", "1"} << 3 << 1;
        QTest::newRow("dot after digits moves on") << QStringList{"10", "", "", ""} << 0 << 2 << "." << QStringList{"10", "", "", ""} << 1 << 0;
        QTest::newRow("dot at the start is dropped") << empty << 0 << 0 << "." << empty << 0 << 0;
        QTest::newRow("dot in the last field is dropped") << QStringList{"1", "2", "3", "4"} << 3 << 1 << "." << QStringList{"1", "2", "3", "4"} << 3 << 1;
        QTest::newRow("backspace in an empty field goes back") << QStringList{"12", "", "", ""} << 1 << 0 << "~" << QStringList{"12", "", "", ""} << 0 << 2;
        QTest::newRow("backspace in the first field stays") << empty << 0 << 0 << "~" << empty << 0 << 0;
        QTest::newRow("backspace deletes first") << QStringList{"12", "3", "", ""} << 1 << 1 << "~~" << QStringList{"12", "", "", ""} << 0 << 2;
        QTest::newRow("left at the start goes back") << QStringList{"12", "34", "", ""} << 1 << 0 << "<" << QStringList{"12", "34", "", ""} << 0 << 2;
        QTest::newRow("left inside moves the caret") << QStringList{"12", "34", "", ""} << 1 << 1 << "<" << QStringList{"12", "34", "", ""} << 1 << 0;
        QTest::newRow("right at the end goes on") << QStringList{"12", "34", "", ""} << 0 << 2 << ">" << QStringList{"12", "34", "", ""} << 1 << 0;
        QTest::newRow("right in the last field stays") << QStringList{"1", "2", "3", "4"} << 3 << 1 << ">" << QStringList{"1", "2", "3", "4"} << 3 << 1;
        QTest::newRow("letters are not typed") << empty << 0 << 0 << "a1b" << QStringList{"1", "", "", ""} << 0 << 1;
        QTest::newRow("300 shows 255") << empty << 0 << 0 << "300" << QStringList{"255", "", "", ""} << 1 << 0;
    }

    void keys()
    {
        QFETCH(QStringList, initial);
        QFETCH(int, field);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        Box b;
        for (int i = 0; i < 4; ++i)
            b.box->Fields[i]->setText(initial[i]);
        TCenterEdit *start = b.box->Fields[field];
        start->setFocus();
        start->deselect();
        start->setCursorPosition(caret);
        for (QChar c : keys) {
            QWidget *target = QApplication::focusWidget();
            if (c == QLatin1Char('<'))
                QTest::keyClick(target, Qt::Key_Left);
            else if (c == QLatin1Char('>'))
                QTest::keyClick(target, Qt::Key_Right);
            else if (c == QLatin1Char('~'))
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClicks(target, QString(c));
        }
        QTEST(b.Texts(), "texts");
        QTEST(b.Focused(), "focused");
        QFETCH(int, caretAfter);
        auto *now = b.box->Fields[b.Focused()];
        QCOMPARE(now->selectedText().isEmpty() ? now->cursorPosition() : now->selectionStart(), caretAfter);
    }

    void changeRule_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cut at a letter") << "12a" << "12";
        QTest::newRow("cut at a dot") << "1.2" << "1";
        QTest::newRow("256 and more") << "256" << "255";
        QTest::newRow("255 stays") << "255" << "255";
        QTest::newRow("leading zeros stay while typing") << "007" << "007";
        QTest::newRow("nothing but letters") << "ab" << "";
    }

    void changeRule()
    {
        QFETCH(QString, pasted);
        Box b;
        TCenterEdit *f = b.box->Fields[1];
        f->setFocus();
        f->insert(pasted);
        QTEST(f->text(), "shown");
        QCOMPARE(f->cursorPosition(), f->text().size());
    }

    void leavingNormalises_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty fields become 0, 007 becomes 7")
            << QStringList{"007", "", "1", ""} << QStringList{"7", "0", "1", "0"} << "7.0.1.0";
        QTest::newRow("an empty box stays empty") << QStringList{"", "", "", ""} << QStringList{"", "", "", ""} << "";
    }

    void leavingNormalises()
    {
        QFETCH(QStringList, typed);
        Box b;
        for (int i = 0; i < 4; ++i)
            b.box->Fields[i]->setText(typed[i]);
        QTest::mouseClick(b.box->Fields[2], Qt::LeftButton);
        QTEST(b.box->Text(), "text");
        QTest::mouseClick(b.outside, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), b.outside);
        QTEST(b.Texts(), "after");
    }

    void textAndOctets()
    {
        Box b;
        b.box->SetText(QStringLiteral("192.168"));
        QCOMPARE(b.Texts(), (QStringList{"192", "168", "", ""}));
        QCOMPARE(b.box->Text(), QStringLiteral("192.168.0.0"));
        QCOMPARE(b.box->Octet(2), QStringLiteral("168"));
        QCOMPARE(b.box->Octet(0), QString());
        QCOMPARE(b.box->Octet(5), QString());
        b.box->SetEnabled(false);
        QVERIFY(!b.box->isEnabled());
        QVERIFY(b.box->ImgDisableBG->isVisible() && !b.box->ImgEnableBG->isVisible());
        QCOMPARE(b.box->Fields[0]->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
        b.box->SetEnabled(true);
        QVERIFY(b.box->ImgEnableBG->isVisible() && !b.box->ImgDisableBG->isVisible());
        QCOMPARE(TFrameIPEditRect::NormalisedValue(QStringLiteral("99999")), 255);
        QCOMPARE(TFrameIPEditRect::NormalisedValue(QString()), 0);
    }
};

QTEST_MAIN(TestIPEditRect)
#include "tst_uframeipeditrect.moc"
