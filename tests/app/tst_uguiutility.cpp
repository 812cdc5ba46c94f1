/*
 * Checks the form helpers ApplyTexts and ApplyLayout, which take captions, positions and
 * visibility for a form's named children from an INI file. It also checks SelectComboByValue,
 * FocusIfPossible and ListViewHeaderHeight on standalone widgets. Each form test builds a fresh
 * Form whose object names are the INI keys, writes the INI text through Ini, holds a TIniLock
 * while the helper reads, then compares widget state. Cleanup demands that no top-level widget
 * outlives a test, so windows live on the stack.
 */
#include "app/uguiutility.h"
#include "app/uthreadini.h"
#include "controls/utrifacebtn.h"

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
    // Every widget and the action below hang from it, directly or through group and page, so
    // destroying the Form deletes them; its object name is the section name the tests pass.
    QWidget window;
    QLabel *title = new QLabel(QStringLiteral("Title"), &window);
    QCheckBox *check = new QCheckBox(QStringLiteral("Check"), &window);
    // The key LvList_Col1 renames column 1, counted from zero, so column 0 keeps the Name set in
    // the constructor.
    QTreeWidget *list = new QTreeWidget(&window);
    QPushButton *next = new QPushButton(QStringLiteral("Next"), &window);
    QRadioButton *radio = new QRadioButton(QStringLiteral("Radio"), &window);
    QGroupBox *group = new QGroupBox(QStringLiteral("Group"), &window);
    QLabel *inGroup = new QLabel(QStringLiteral("In group"), group);
    QAction *action = new QAction(QStringLiteral("Action"), &window);
    // Marked as an embedded page in the constructor: ApplyTexts skips its label, while ApplyLayout
    // reads the page's own sections, such as FormTest_Page1_CtrlPos.
    QWidget *page = new QWidget(&window);
    QLabel *inner = new QLabel(QStringLiteral("Inner"), page);
    QLabel *picture = new QLabel(&window);
    // Auto-shaped from the face set in the constructor, so layout keys can move it but not resize
    // it.
    TTrifaceBtn *shaped = new TTrifaceBtn(&window);

    // A 24 x 12 button face with its corners cut away.
    static QImage Face()
    {
        QImage face(24, 12, QImage::Format_RGB32);
        face.fill(Qt::darkBlue);
        for (int x : {0, 23})
            for (int y : {0, 11})
                face.setPixel(x, y, qRgb(0xFF, 0x00, 0xFF));
        return face;
    }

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
        // This 100, 100, 50, 20 geometry is what layout rows expect back when a value holds no
        // integers, and it supplies width and height when a value gives only left and top.
        for (QWidget *w : std::initializer_list<QWidget *>{title, check, next, radio, inner})
            w->setGeometry(100, 100, 50, 20);
        picture->setObjectName(QStringLiteral("ImgPic"));
        QPixmap pixmap(30, 20);
        pixmap.fill(Qt::green);
        picture->setPixmap(pixmap);
        shaped->setObjectName(QStringLiteral("BtnShaped"));
        shaped->setText(QStringLiteral("Shaped"));
        shaped->move(100, 100);
        shaped->SetFace(Face());
        shaped->SetAutoShape(true);
    }
};

} // namespace

class TestGuiUtility : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Returns null if the file cannot be opened. The file is closed before the reader is built, so
    // every byte is written when it reads.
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
        // LbInner and ImgPic have keys on purpose: one checks that the embedded page's label is
        // skipped, the other that a picture ignores a caption.
        auto ini = Ini("[FormTest]\nFormTest=Configured\nLbTitle=Hello\nChkA=Tick\nLvList_Col1=Address\n"
                       "BtnNext=Go\nRBtnA=Pick\nGBoxB=Options\nLbInGroup=Grouped\nMnuX=Do it\nLbInner=Not mine\n"
                       "ImgPic=oops\nBtnShaped=Round\n");
        {
            // Dereferencing the lock gives the INI that ApplyTexts reads; the block ends the lock
            // before the checks.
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
        // Group titles come back with a blank on each side; the no-keys test shows the built-in
        // title padded the same way.
        QCOMPARE(f.group->title(), QStringLiteral(" Options "));
        QCOMPARE(f.inGroup->text(), QStringLiteral("Grouped"));
        QCOMPARE(f.action->text(), QStringLiteral("Do it"));
        QCOMPARE(f.inner->text(), QStringLiteral("Inner")); // the page does its own texts
        QCOMPARE(f.shaped->text(), QStringLiteral("Round"));
        // A picture takes no caption: it keeps showing its picture.
        QCOMPARE(f.picture->text(), QString());
        QCOMPARE(f.picture->pixmap().size(), QSize(30, 20));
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

    // Values list left, top, width and height, split by commas or blanks; non-integers are
    // skipped, a fifth integer is ignored and missing ones keep the current value. So 10, x, 20
    // gives left 10 and top 20, and keeps the 50 x 20 size.
    void applyLayout_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("left and top") << QByteArray("BtnNext") << QByteArray("10,20") << QRect(10, 20, 50, 20);
        QTest::newRow("non-integer skipped") << QByteArray("BtnNext") << QByteArray("10, x, 20") << QRect(10, 20, 50, 20);
        QTest::newRow("all four") << QByteArray("BtnNext") << QByteArray(" 1, 2, 30, 40 ") << QRect(1, 2, 30, 40);
        QTest::newRow("fifth ignored") << QByteArray("BtnNext") << QByteArray("1,2,30,40,99") << QRect(1, 2, 30, 40);
        QTest::newRow("left only") << QByteArray("BtnNext") << QByteArray("7") << QRect(7, 100, 50, 20);
        QTest::newRow("no integers") << QByteArray("BtnNext") << QByteArray("a,b") << QRect(100, 100, 50, 20);
        QTest::newRow("empty") << QByteArray("BtnNext") << QByteArray("") << QRect(100, 100, 50, 20);
        // An auto-shaped button moves but keeps the size of its face.
        QTest::newRow("shaped, all four") << QByteArray("BtnShaped") << QByteArray("1,2,30,40") << QRect(1, 2, 24, 12);
        // Only 1 and 2 take effect; width 90 is dropped and the face's 24 x 12 stays.
        QTest::newRow("shaped, width only") << QByteArray("BtnShaped") << QByteArray("1,2,90") << QRect(1, 2, 24, 12);
    }
    void applyLayout()
    {
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, value);
        QFETCH(QRect, geometry);
        Form f;
        auto *w = f.window.findChild<QWidget *>(QString::fromLatin1(control));
        QVERIFY(w);
        // Taken first so the last check shows ApplyLayout leaves the mask as it was: the face's
        // mask for the shaped button, empty for the plain one.
        const QRegion mask = w->mask();
        auto ini = Ini("[FormTest_CtrlPos]\n" + control + "=" + value + "\n");
        TIniLock lock(*ini);
        ApplyLayout(&f.window, QStringLiteral("FormTest"), *lock);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->mask(), mask);
    }

    // In _Visible sections 0 hides and 1 shows, so the check box hidden here reappears; a control
    // without a key keeps its state.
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
        // A child reports isVisible only once its window is shown, so the checks below need this
        // show.
        f.window.show();
        QVERIFY(!f.radio->isVisible());
        QVERIFY(f.check->isVisible());
        QVERIFY(f.next->isVisible()); // no key: built-in visibility
        QVERIFY(!f.action->isVisible());
        QCOMPARE(f.inner->pos(), QPoint(7, 8));
        QVERIFY(!f.inner->isVisible());
    }

    // Two items hold the value 2 and index 2 is chosen, so the first match wins; an unknown value
    // returns false and keeps the selection.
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

    // After the window is exposed and activated, the call moves focus from other to edit. The
    // calls on a disabled edit and on null have no check and only need to return without failing.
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

    // Shown so the header has a laid-out height; a hidden header reports 0.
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
