#include "app/uguiutility.h"
#include "app/uthreadini.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// A small form: one of each kind, and an embedded page with its own label.
struct Form
{
    QWidget window;
    QLabel *title = new QLabel(QStringLiteral("Title"), &window);
    QCheckBox *check = new QCheckBox(QStringLiteral("Check"), &window);
    QTreeWidget *list = new QTreeWidget(&window);
    QPushButton *next = new QPushButton(QStringLiteral("Next"), &window);
    QRadioButton *radio = new QRadioButton(QStringLiteral("Radio"), &window);
    QGroupBox *group = new QGroupBox(QStringLiteral("Group"), &window);
    QLabel *inGroup = new QLabel(QStringLiteral("In group"), group);
    QAction *action = new QAction(QStringLiteral("Action"), &window);
    QWidget *page = new QWidget(&window);
    QLabel *inner = new QLabel(QStringLiteral("Inner"), page);

    Form()
    {
        window.setObjectName(QStringLiteral("FormTest"));
        window.setWindowTitle(QStringLiteral("Built-in"));
        title->setObjectName(QStringLiteral("LbTitle"));
        check->setObjectName(QStringLiteral("ChkA"));
        list->setObjectName(QStringLiteral("LvList"));
        list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("MAC")});
        next->setObjectName(QStringLiteral("BtnNext"));
        radio->setObjectName(QStringLiteral("RBtnA"));
        group->setObjectName(QStringLiteral("GBoxB"));
        inGroup->setObjectName(QStringLiteral("LbInGroup"));
        action->setObjectName(QStringLiteral("MnuX"));
        page->setObjectName(QStringLiteral("Page1"));
        inner->setObjectName(QStringLiteral("LbInner"));
        MarkEmbeddedPage(page);
        for (QWidget *w : std::initializer_list<QWidget *>{title, check, next, radio, inner})
            w->setGeometry(100, 100, 50, 20);
    }
};

} // namespace

class TestGuiUtility : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<TThreadIni> Ini(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("form.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        f.write(text);
        f.close();
        return std::make_unique<TThreadIni>(path);
    }

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void applyTextsReplacesCaptionsByKind()
    {
        Form f;
        auto ini = Ini("[FormTest]\nFormTest=Configured\nLbTitle=Hello\nChkA=Tick\nLvList_Col1=Address\n"
                       "BtnNext=Go\nRBtnA=Pick\nGBoxB=Options\nLbInGroup=Grouped\nMnuX=Do it\nLbInner=Not mine\n");
        {
            TIniLock lock(*ini);
            ApplyTexts(&f.window, QStringLiteral("FormTest"), *lock);
        }
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Configured"));
        QCOMPARE(f.title->text(), QStringLiteral("Hello"));
        QCOMPARE(f.check->text(), QStringLiteral("Tick"));
        QCOMPARE(f.list->headerItem()->text(0), QStringLiteral("Name"));
        QCOMPARE(f.list->headerItem()->text(1), QStringLiteral("Address"));
        QCOMPARE(f.next->text(), QStringLiteral("Go"));
        QCOMPARE(f.radio->text(), QStringLiteral("Pick"));
        QCOMPARE(f.group->title(), QStringLiteral(" Options "));
        QCOMPARE(f.inGroup->text(), QStringLiteral("Grouped"));
        QCOMPARE(f.action->text(), QStringLiteral("Do it"));
        QCOMPARE(f.inner->text(), QStringLiteral("Inner")); // the page does its own texts
    }

    void applyTextsWithoutKeysKeepsBuiltIns()
    {
        Form f;
        auto ini = Ini("");
        TIniLock lock(*ini);
        ApplyTexts(&f.window, QStringLiteral("FormTest"), *lock);
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Built-in"));
        QCOMPARE(f.title->text(), QStringLiteral("Title"));
        QCOMPARE(f.group->title(), QStringLiteral(" Group "));
    }

    void applyLayout_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("left and top") << QByteArray("10,20") << QRect(10, 20, 50, 20);
        QTest::newRow("non-integer skipped") << QByteArray("10, x, 20") << QRect(10, 20, 50, 20);
        QTest::newRow("all four") << QByteArray(" 1, 2, 30, 40 ") << QRect(1, 2, 30, 40);
        QTest::newRow("fifth ignored") << QByteArray("1,2,30,40,99") << QRect(1, 2, 30, 40);
        QTest::newRow("left only") << QByteArray("7") << QRect(7, 100, 50, 20);
        QTest::newRow("no integers") << QByteArray("a,b") << QRect(100, 100, 50, 20);
        QTest::newRow("empty") << QByteArray("") << QRect(100, 100, 50, 20);
    }
    void applyLayout()
    {
        QFETCH(QByteArray, value);
        QFETCH(QRect, geometry);
        Form f;
        auto ini = Ini("[FormTest_CtrlPos]\nBtnNext=" + value + "\n");
        TIniLock lock(*ini);
        ApplyLayout(&f.window, QStringLiteral("FormTest"), *lock);
        QCOMPARE(f.next->geometry(), geometry);
    }

    void applyLayoutVisibilityAndNestedPages()
    {
        Form f;
        f.check->hide();
        auto ini = Ini("[FormTest_Visible]\nRBtnA=0\nChkA=1\nMnuX=0\n"
                       "[FormTest_Page1_CtrlPos]\nLbInner=7,8\n[FormTest_Page1_Visible]\nLbInner=0\n");
        {
            TIniLock lock(*ini);
            ApplyLayout(&f.window, QStringLiteral("FormTest"), *lock);
        }
        f.window.show();
        QVERIFY(!f.radio->isVisible());
        QVERIFY(f.check->isVisible());
        QVERIFY(f.next->isVisible()); // no key: built-in visibility
        QVERIFY(!f.action->isVisible());
        QCOMPARE(f.inner->pos(), QPoint(7, 8));
        QVERIFY(!f.inner->isVisible());
    }

    void selectComboByValue()
    {
        QComboBox combo;
        combo.addItem(QStringLiteral("None"), 0);
        combo.addItem(QStringLiteral("WEP"), 1);
        combo.addItem(QStringLiteral("WPA-PSK"), 2);
        combo.addItem(QStringLiteral("again"), 2);
        QVERIFY(SelectComboByValue(&combo, 2));
        QCOMPARE(combo.currentIndex(), 2);
        QVERIFY(!SelectComboByValue(&combo, 7));
        QCOMPARE(combo.currentIndex(), 2);
    }

    void focusOnlyInVisibleWindow()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *other = new QLineEdit(&window);
        FocusIfPossible(edit); // hidden window: nothing happens
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        other->setFocus();
        FocusIfPossible(edit);
        QCOMPARE(window.focusWidget(), edit);
        edit->setEnabled(false);
        FocusIfPossible(edit);
        FocusIfPossible(nullptr);
    }

    void headerHeight()
    {
        QTreeWidget list;
        list.setHeaderLabels({QStringLiteral("A")});
        list.resize(200, 100);
        list.show();
        QVERIFY(ListViewHeaderHeight(&list) > 0);
        list.setHeaderHidden(true);
        QCOMPARE(ListViewHeaderHeight(&list), 0);
    }
};

QTEST_MAIN(TestGuiUtility)
#include "tst_uguiutility.moc"
