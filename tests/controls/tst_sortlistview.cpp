#include "app/uguiutility.h"
#include "app/uthreadini.h"
#include "controls/centeredit.h"
#include "controls/sortlistview.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>

namespace {

QImage Arrow(QRgb color)
{
    QImage img(10, 10, QImage::Format_RGB888);
    img.fill(color);
    return img;
}

const QRgb Up = qRgb(0xE0, 0x20, 0x20);
const QRgb Down = qRgb(0x20, 0xA0, 0x20);

// A survey-like list: icon, name, channel, signal.
struct Stage
{
    QWidget window;
    TSortListView *list = new TSortListView(&window);
    Stage()
    {
        window.resize(400, 200);
        list->setObjectName(QStringLiteral("LvSurvey"));
        list->setGeometry(0, 0, 400, 200);
        list->setHeaderLabels({QString(), QStringLiteral("SSID"), QStringLiteral("Channel"), QStringLiteral("Signal")});
        for (int i = 0; i < 4; ++i)
            list->setColumnWidth(i, 90);
        list->SetIncBMP(Arrow(Up));
        list->SetDecBMP(Arrow(Down));
        list->SetIncrease(false);
        list->SetSortColumn(3);
        list->SetSkipSort1(0);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void ClickHeader(int column)
    {
        QHeaderView *h = list->header();
        const QPoint at(h->sectionViewportPosition(column) + 20, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

class TestSortListView : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void headerClick_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("increase");
        QTest::newRow("sort column reverses") << 3 << 3 << true;
        QTest::newRow("other column takes over") << 1 << 1 << false;
        QTest::newRow("skipped column") << 0 << 3 << false;
    }
    void headerClick()
    {
        QFETCH(int, column);
        QFETCH(int, sortColumn);
        QFETCH(bool, increase);
        Stage st;
        // The page's handler runs after the list has taken the new state.
        int seenColumn = -1;
        bool seenIncrease = false;
        QObject::connect(st.list, &TSortListView::ColumnClick, st.list, [&](int) {
            seenColumn = st.list->SortColunm();
            seenIncrease = st.list->Increase();
        });
        st.ClickHeader(column);
        QCOMPARE(st.list->SortColunm(), sortColumn);
        QCOMPARE(st.list->Increase(), increase);
        QCOMPARE(seenColumn, sortColumn);
        QCOMPARE(seenIncrease, increase);
    }

    void skipSortMovesSortColumn()
    {
        TSortListView list;
        list.SetSortColumn(2);
        list.SetSkipSort1(2);
        QCOMPARE(list.SortColunm(), 3);
        list.SetSkipSort1(1);
        QCOMPARE(list.SortColunm(), 3);
    }

    void headerLayout_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("arrows");
        QTest::addColumn<QRect>("arrow");
        QTest::addColumn<int>("textLeft");
        QTest::addColumn<int>("textRight"); // exclusive; -1 for no text
        QTest::addColumn<bool>("elided");
        // The item rectangle is (0, 0, width, 20); arrows are 10 x 10.
        QTest::newRow("sort column, room") << 3 << 120 << int(Qt::AlignLeft) << true << QRect(105, 5, 10, 10) << 5 << 115 << false;
        QTest::newRow("sort column, narrow") << 3 << 40 << int(Qt::AlignLeft) << true << QRect(25, 5, 10, 10) << 5 << 23 << true;
        QTest::newRow("narrower than arrow") << 3 << 8 << int(Qt::AlignLeft) << true << QRect(0, 5, 8, 10) << 0 << -1 << false;
        QTest::newRow("right aligned") << 3 << 120 << int(Qt::AlignRight) << true << QRect(105, 5, 10, 10) << 5 << 103 << false;
        QTest::newRow("other column") << 1 << 120 << int(Qt::AlignLeft) << true << QRect() << 5 << 115 << false;
        QTest::newRow("no arrow bitmaps") << 3 << 40 << int(Qt::AlignRight) << false << QRect() << 5 << 35 << true;
    }
    void headerLayout()
    {
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(int, align);
        QFETCH(bool, arrows);
        QFETCH(QRect, arrow);
        QFETCH(int, textLeft);
        QFETCH(int, textRight);
        QFETCH(bool, elided);
        TSortListView list;
        list.setHeaderLabels({QString(), QStringLiteral("SSID"), QStringLiteral("Channel"),
                              QStringLiteral("Signal strength")});
        list.headerItem()->setTextAlignment(column, Qt::Alignment(align));
        list.SetSortColumn(3);
        if (arrows) {
            list.SetIncBMP(Arrow(Up));
            list.SetDecBMP(Arrow(Down));
        }
        const THeaderItemLayout l = list.HeaderItemLayout(column, QRect(0, 0, width, 20));
        QCOMPARE(l.Arrow, arrow);
        if (textRight < 0) {
            QVERIFY(l.Text.isEmpty());
            return;
        }
        QCOMPARE(l.Text.left(), textLeft);
        QCOMPARE(l.Text.left() + l.Text.width(), textRight);
        QCOMPARE(l.Caption.endsWith(QChar(0x2026)), elided);
        QVERIFY(list.fontMetrics().horizontalAdvance(l.Caption) <= l.Text.width());
    }

    void headerShowsArrowOfDirection()
    {
        Stage st;
        QHeaderView *h = st.list->header();
        const QRect item(h->sectionViewportPosition(3), 0, h->sectionSize(3), h->height());
        const QRect arrow = st.list->HeaderItemLayout(3, item).Arrow;
        QVERIFY(!arrow.isEmpty());
        QCOMPARE(h->viewport()->grab().toImage().pixel(arrow.center()), Down);
        st.ClickHeader(3);
        QCOMPARE(h->viewport()->grab().toImage().pixel(arrow.center()), Up);
    }

    // On the pages' white panels the header must still read as a header up
    // to the list's right edge, not stop after the last column.
    void headerShadingSpansTheList()
    {
        Stage st;
        QPalette white = st.window.palette();
        white.setColor(QPalette::Window, Qt::white);
        st.window.setPalette(white);
        QHeaderView *h = st.list->header();
        QVERIFY(h->length() < h->viewport()->width() - 10);
        const QImage shot = h->viewport()->grab().toImage();
        const int y = h->height() / 2;
        // Column 0 has no caption: its middle is plain section shading.
        const QColor section = shot.pixelColor(h->sectionSize(0) / 2, y);
        QVERIFY(section != QColor(Qt::white));
        QCOMPARE(shot.pixelColor(shot.width() - 3, y), section);
        QCOMPARE(shot.pixelColor(h->length() + 5, y), section);
    }

    void columnTitlesAreNotReplacedFromIni()
    {
        Stage st;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Page]\nLvSurvey_Col1=Network\n");
        f.close();
        TThreadIni ini(path);
        TIniLock lock(ini);
        ApplyTexts(&st.window, QStringLiteral("Page"), *lock);
        QCOMPARE(st.list->headerItem()->text(1), QStringLiteral("SSID"));
    }

    void arrowKeysSelect_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selected");
        QTest::newRow("one row, down") << 1 << int(Qt::Key_Down) << 0;
        QTest::newRow("one row, up") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("three rows, up at the top") << 3 << int(Qt::Key_Up) << 0;
        QTest::newRow("three rows, down") << 3 << int(Qt::Key_Down) << 1;
        QTest::newRow("three rows, end") << 3 << int(Qt::Key_End) << 2;
    }

    // Tabbed into, the list puts its cursor on the first row without
    // selecting it; an arrow key then selects the row it stops on, also
    // where the cursor cannot move.
    void arrowKeysSelect()
    {
        QFETCH(int, rows);
        QFETCH(int, key);
        QFETCH(int, selected);
        Stage st;
        st.list->setSelectionMode(QAbstractItemView::SingleSelection);
        for (int i = 0; i < rows; ++i)
            new QTreeWidgetItem(st.list, {QString(), QStringLiteral("net%1").arg(i)});
        QLineEdit *before = new QLineEdit(&st.window);
        before->show();
        before->setFocus();
        QTest::keyClick(st.window.windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(st.list->hasFocus());
        QVERIFY(st.list->selectedItems().isEmpty());
        QTest::keyClick(st.window.windowHandle(), Qt::Key(key));
        QCOMPARE(st.list->selectedItems().size(), 1);
        QCOMPARE(st.list->indexOfTopLevelItem(st.list->selectedItems().first()), selected);
    }

    void centerEditCentresItsText()
    {
        QWidget window;
        TCenterEdit *edit = new TCenterEdit(&window);
        edit->setGeometry(0, 0, 60, 20);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QTest::keyClicks(edit, QStringLiteral("192"));
        QCOMPARE(edit->text(), QStringLiteral("192"));
        QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
};

QTEST_MAIN(TestSortListView)
#include "tst_sortlistview.moc"
