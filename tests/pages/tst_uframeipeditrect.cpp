#include "app/ufontsetup.h"
#include "controls/centeredit.h"
#include "pages/uframeipeditrect.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

namespace {

// Runs of neighbouring columns, as first and last column.
QList<QPair<int, int>> Runs(const QList<bool> &columns)
{
    QList<QPair<int, int>> runs;
    for (int x = 0; x < columns.size(); ++x) {
        if (!columns[x])
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// How many columns the ink of text spans, drawn alone in font.
int InkWidth(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 20, fm.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(10, fm.ascent(), text);
    p.end();
    QList<bool> ink(image.width(), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[x] = ink[x] || image.pixel(x, y) != qRgb(255, 255, 255);
    const QList<QPair<int, int>> runs = Runs(ink);
    return runs.isEmpty() ? 0 : runs.last().second - runs.first().first + 1;
}

} // namespace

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
    void initTestCase() { SetupApplicationFonts(); }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void octetsShowWholeAndClearOfTheDots_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("widest") << "255.255.255.255";
        QTest::newRow("mixed") << "192.168.100.254";
        QTest::newRow("narrow") << "111.111.111.111";
    }
    // Every octet shows all three digits, and each dot keeps clear space on
    // both sides: the dots read as separators, not as part of a number.
    void octetsShowWholeAndClearOfTheDots()
    {
        QFETCH(QString, address);
        Box b;
        b.outside->setFocus();
        const QImage empty = b.box->grab().toImage();
        b.box->SetText(address);
        const QImage full = b.box->grab().toImage();
        // Inside the frame the empty box shows the dots only; the digits are
        // what the address adds.
        QList<bool> dotColumns(empty.width(), false), digitColumns(empty.width(), false);
        for (int y = 1; y < empty.height() - 1; ++y)
            for (int x = 1; x < empty.width() - 1; ++x) {
                dotColumns[x] = dotColumns[x] || qGray(empty.pixel(x, y)) < 128;
                digitColumns[x] = digitColumns[x] || full.pixel(x, y) != empty.pixel(x, y);
            }
        const QList<QPair<int, int>> dots = Runs(dotColumns);
        QCOMPARE(dots.size(), 3);
        const QStringList octets = address.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i) {
            const int from = i == 0 ? 0 : dots[i - 1].second + 1;
            const int to = i == 3 ? empty.width() - 1 : dots[i].first - 1;
            const QList<QPair<int, int>> ink = Runs(digitColumns.mid(from, to - from + 1));
            QVERIFY2(!ink.isEmpty(), qPrintable(octets[i]));
            const int first = from + ink.first().first, last = from + ink.last().second;
            QCOMPARE(last - first + 1, InkWidth(b.box->Fields[i]->font(), octets[i]));
            if (i > 0)
                QVERIFY2(first - dots[i - 1].second - 1 >= 3, qPrintable(QStringLiteral("after dot %1").arg(i)));
            if (i < 3)
                QVERIFY2(dots[i].first - last - 1 >= 3, qPrintable(QStringLiteral("before dot %1").arg(i + 1)));
        }
    }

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
