#include "controls/gwimage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

QImage Solid(QRgb color)
{
    QImage img(QSize(197, 21), QImage::Format_RGB32);
    img.fill(color);
    return img;
}

const QRgb Colors[4] = {qRgb(0x10, 0x40, 0x90), qRgb(0x30, 0x90, 0xE0), qRgb(0x50, 0x50, 0x50),
                        qRgb(0xA0, 0xA0, 0xA0)};

struct Stage
{
    QWidget window;
    QWidget *panel = new QWidget(&window);
    TGWImage *img = new TGWImage(panel);
    QImage pictures[4] = {Solid(Colors[0]), Solid(Colors[1]), Solid(Colors[2]), Solid(Colors[3])};
    TImageList list{pictures[0], pictures[1], pictures[2], pictures[3]};
    Stage()
    {
        window.resize(300, 200);
        panel->setGeometry(0, 0, 300, 200);
        img->setGeometry(10, 10, 197, 21);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // Start with the mouse on the window, away from the control.
        QTest::mouseMove(&window, QPoint(299, 199));
    }
    QRgb Shown(const TGWImage *w = nullptr) const { return (w ? w : img)->Picture().pixel(5, 5); }
};

} // namespace

class TestGWImage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void mouseOverSwapsPictures_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::newRow("linked images") << false;
        QTest::newRow("image list") << true;
    }
    void mouseOverSwapsPictures()
    {
        QFETCH(bool, fromList);
        Stage st;
        if (fromList) {
            st.img->SetImageList(&st.list);
        } else {
            st.img->SetImageSource(gsrcImage);
            st.img->SetImage0(&st.pictures[0]);
            st.img->SetImage(1, &st.pictures[1]);
        }
        st.img->SetMouseOverEffect(true);
        QSignalSpy entered(st.img, &TGWImage::MouseEnter);
        QSignalSpy left(st.img, &TGWImage::MouseLeave);
        QCOMPARE(st.Shown(), Colors[0]);
        QTest::mouseMove(st.img, QPoint(20, 10));
        QTRY_COMPARE(entered.count(), 1);
        QCOMPARE(st.Shown(), Colors[1]);
        QCOMPARE(st.img->grab().toImage().pixel(20, 10), Colors[1]);
        QTest::mouseMove(&st.window, QPoint(250, 150));
        QTRY_COMPARE(left.count(), 1);
        QCOMPARE(st.Shown(), Colors[0]);
    }

    void enableAndDisable_data()
    {
        QTest::addColumn<bool>("withImage3");
        QTest::addColumn<QRgb>("disabled");
        QTest::newRow("with Image3") << true << Colors[3];
        QTest::newRow("without Image3 keeps picture") << false << Colors[0];
    }
    void enableAndDisable()
    {
        QFETCH(bool, withImage3);
        QFETCH(QRgb, disabled);
        Stage st;
        st.img->SetImageSource(gsrcImage);
        st.img->SetImage0(&st.pictures[0]);
        st.img->SetImage(1, &st.pictures[1]);
        if (withImage3)
            st.img->SetImage(3, &st.pictures[3]);
        st.img->SetMouseOverEffect(true);
        st.img->SetEnabled(false);
        QCOMPARE(st.Shown(), disabled);
        QSignalSpy entered(st.img, &TGWImage::MouseEnter);
        QTest::mouseMove(st.img, QPoint(20, 10));
        QTRY_VERIFY(st.img->MouseOver());
        QCOMPARE(entered.count(), 0);
        QCOMPARE(st.Shown(), disabled);
        st.img->SetEnabled(true); // the mouse is over it
        QCOMPARE(st.Shown(), Colors[1]);
    }

    void pressStyles()
    {
        Stage st;
        auto *push = st.img;
        push->SetImageList(&st.list);
        push->SetImageStyle(gsPushButton);
        QSignalSpy clicked(push, &TGWImage::Click);
        QTest::mousePress(push, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(st.Shown(push), Colors[1]);
        QTest::mouseRelease(push, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(st.Shown(push), Colors[0]);
        QCOMPARE(clicked.count(), 1);

        // Tab buttons of one tag, on sibling panels of one window.
        QWidget *panel2 = new QWidget(&st.window);
        TGWImage *tabs[3] = {new TGWImage(st.panel), new TGWImage(panel2), new TGWImage(panel2)};
        for (int i = 0; i < 3; ++i) {
            tabs[i]->SetImageList(&st.list);
            tabs[i]->SetImageStyle(gsTabButton);
            tabs[i]->SetTag(i < 2 ? 7 : 8);
            tabs[i]->setGeometry(0, 40 + 25 * i, 197, 21);
            tabs[i]->show();
        }
        QTest::mouseClick(tabs[2], Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(tabs[0], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(st.Shown(tabs[0]), Colors[1]);
        QTest::mouseClick(tabs[1], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(st.Shown(tabs[1]), Colors[1]);
        QCOMPARE(st.Shown(tabs[0]), Colors[0]);
        QCOMPARE(st.Shown(tabs[2]), Colors[1]); // other tag: untouched
    }
};

QTEST_MAIN(TestGWImage)
#include "tst_gwimage.moc"
