#include "controls/utrifacebtn.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

const QRgb Fuchsia = qRgb(0xFF, 0x00, 0xFF);

QImage Solid(QSize size, QRgb color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

// An 85 x 21 page button face: a rounded body on fuchsia corners.
QImage RoundedFace(QRgb body)
{
    QImage img = Solid({85, 21}, Fuchsia);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 85; ++x) {
            const bool corner = (x < 2 || x > 82) && (y < 2 || y > 18);
            if (!corner)
                img.setPixel(x, y, body);
        }
    return img;
}

// A parent window with the button on it, shown so that mouse and focus work.
struct Stage
{
    QWidget window;
    TTrifaceBtn *btn = new TTrifaceBtn(&window);
    Stage()
    {
        window.resize(200, 100);
        btn->setGeometry(10, 10, 85, 21);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // Start with the mouse on the window, away from the control.
        QTest::mouseMove(&window, QPoint(199, 99));
    }
    QColor Seen(QPoint at = {42, 10}) const { return btn->grab().toImage().pixelColor(at); }
};

} // namespace

class TestTrifaceBtn : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void shaping_data()
    {
        QTest::addColumn<QImage>("face");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<QRegion>("region");
        QTest::addColumn<QString>("error");
        const QSize s(85, 21);
        QImage pierced = Solid(s, qRgb(0x20, 0x60, 0xC0));
        pierced.setPixel(0, 0, qRgb(0xFE, 0x00, 0xFF));
        pierced.setPixel(84, 20, Fuchsia);
        QTest::newRow("all fuchsia") << Solid(s, Fuchsia) << 0 << QRegion() << "Failed to create region.";
        QTest::newRow("no fuchsia covers all") << Solid(s, qRgb(0, 0, 0)) << 0 << QRegion(0, 0, 85, 21) << "";
        QTest::newRow("FE00FF opaque at 0")
            << pierced << 0 << QRegion(0, 0, 85, 21).subtracted(QRegion(84, 20, 1, 1)) << "";
        QTest::newRow("FE00FF cut at 1")
            << pierced << 1 << QRegion(0, 0, 85, 21).subtracted(QRegion(84, 20, 1, 1) + QRegion(0, 0, 1, 1)) << "";
        QTest::newRow("negative keeps fuchsia") << Solid(s, Fuchsia) << -1 << QRegion(0, 0, 85, 21) << "";
        QTest::newRow("rounded corners") << RoundedFace(qRgb(0x20, 0x60, 0xC0)) << 0
                                         << QRegion(2, 0, 81, 21) + QRegion(0, 2, 85, 17) << "";
        // Every other pixel opaque: 1500 runs, more than one batch.
        QImage stripes = Solid({100, 30}, Fuchsia);
        QRegion striped;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; x += 2) {
                stripes.setPixel(x, y, qRgb(0, 0, 0));
                striped += QRect(x, y, 1, 1);
            }
        QTest::newRow("several batches") << stripes << 0 << striped << "";
    }
    void shaping()
    {
        QFETCH(QImage, face);
        QFETCH(int, tolerance);
        QFETCH(QRegion, region);
        QFETCH(QString, error);
        TTrifaceBtn btn;
        btn.SetFace(face);
        btn.SetTransTolerance(qint16(tolerance));
        try {
            btn.SetAutoShape(true);
            QVERIFY2(error.isEmpty(), "shaping should have failed");
            QVERIFY((btn.mask() ^ region).isEmpty());
            QCOMPARE(btn.size(), face.size());
        } catch (const EInvalidGraphicOperation &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
            QVERIFY(btn.mask().isEmpty());
        }
    }

    void faceByState_data()
    {
        QTest::addColumn<QString>("faces"); // which of N, O, D, X are set
        QTest::addColumn<QString>("state");
        QTest::addColumn<char>("seen"); // N, O, D, X, or C for the classic face
        QTest::newRow("normal") << "NODX" << "normal" << 'N';
        QTest::newRow("hover") << "NODX" << "hover" << 'O';
        QTest::newRow("hover without FaceOver") << "NDX" << "hover" << 'N';
        QTest::newRow("pressed") << "NODX" << "pressed" << 'D';
        QTest::newRow("pressed without FaceDown") << "NOX" << "pressed" << 'N';
        QTest::newRow("disabled") << "NODX" << "disabled" << 'X';
        QTest::newRow("disabled without FaceDisable") << "NOD" << "disabled" << 'N';
        QTest::newRow("shift on over") << "NODX" << "shift" << 'O';
        QTest::newRow("no faces") << "" << "normal" << 'C';
    }
    void faceByState()
    {
        QFETCH(QString, faces);
        QFETCH(QString, state);
        QFETCH(char, seen);
        const QHash<char, QRgb> colors{{'N', qRgb(0x20, 0x60, 0xC0)}, {'O', qRgb(0x30, 0x90, 0xE0)},
                                       {'D', qRgb(0x10, 0x30, 0x70)}, {'X', qRgb(0xA0, 0xA0, 0xA0)}};
        Stage st;
        TTrifaceBtn &b = *st.btn;
        if (faces.contains('N'))
            b.SetFace(RoundedFace(colors['N']));
        if (faces.contains('O'))
            b.SetFaceOver(RoundedFace(colors['O']));
        if (faces.contains('D'))
            b.SetFaceDown(RoundedFace(colors['D']));
        if (faces.contains('X'))
            b.SetFaceDisable(RoundedFace(colors['X']));
        if (state == "shift")
            b.SetShiftOnOver(true);
        if (state == "hover" || state == "shift") {
            QTest::mouseMove(&b, QPoint(40, 10));
            QTRY_VERIFY(b.Hovering());
        } else if (state == "pressed") {
            QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(40, 10));
        } else if (state == "disabled") {
            b.setEnabled(false);
        }
        const QColor expected = seen == 'C' ? b.palette().color(QPalette::Button) : QColor(colors[seen]);
        QCOMPARE(st.Seen(), expected);
        if (state == "pressed")
            QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(40, 10));
        if (state == "shift") // drawn one pixel up and left: the last column is left bare
            QVERIFY(st.Seen({84, 10}) != expected);
    }

    void hoverEndsWhenTheMouseLeaves()
    {
        Stage st;
        st.btn->SetFace(RoundedFace(qRgb(0x20, 0x60, 0xC0)));
        st.btn->SetFaceOver(RoundedFace(qRgb(0x30, 0x90, 0xE0)));
        QTest::mouseMove(st.btn, QPoint(40, 10));
        QTRY_VERIFY(st.btn->Hovering());
        QTest::mouseMove(&st.window, QPoint(150, 80));
        QTRY_VERIFY(!st.btn->Hovering());
        QCOMPARE(st.Seen(), QColor(0x20, 0x60, 0xC0));
    }

    void autoShapeAndFocusRectExcludeEachOther()
    {
        TTrifaceBtn b;
        QVERIFY(b.FocusRect());
        b.SetAutoShape(true); // no face yet: stays off
        QVERIFY(!b.AutoShape());
        QVERIFY(b.FocusRect());

        b.SetFace(RoundedFace(qRgb(0x20, 0x60, 0xC0)));
        b.SetAutoShape(true);
        QVERIFY(b.AutoShape());
        QVERIFY(!b.FocusRect());
        QVERIFY(!b.mask().isEmpty());

        b.SetFocusRect(true);
        QVERIFY(!b.AutoShape());
        QVERIFY(!b.FocusRect()); // the request switched AutoShape off instead
        QVERIFY(b.mask().isEmpty());
        b.SetFocusRect(true);
        QVERIFY(b.FocusRect());
    }

    void emptyFaceEndsAutoShape()
    {
        TTrifaceBtn b;
        b.SetFace(RoundedFace(qRgb(0x20, 0x60, 0xC0)));
        b.SetAutoShape(true);
        b.SetFace(QImage());
        QVERIFY(!b.AutoShape());
        QVERIFY(b.mask().isEmpty());
    }

    void autoShapeFixesTheSize()
    {
        TTrifaceBtn b;
        b.SetFace(RoundedFace(qRgb(0x20, 0x60, 0xC0)));
        b.SetBounds(5, 6, 120, 40);
        QCOMPARE(b.geometry(), QRect(5, 6, 120, 40));
        b.SetAutoShape(true);
        QCOMPARE(b.geometry(), QRect(5, 6, 85, 21));
        b.SetBounds(7, 8, 120, 40);
        QCOMPARE(b.geometry(), QRect(7, 8, 85, 21));
    }

    void focusedFaceShowsCornerBrackets()
    {
        Stage st;
        st.btn->SetFace(Solid({85, 21}, qRgb(0x20, 0x60, 0xC0)));
        st.btn->setFocus();
        QTRY_VERIFY(st.btn->hasFocus());
        for (QPoint corner : {QPoint(0, 0), QPoint(6, 0), QPoint(0, 6), QPoint(84, 20), QPoint(78, 20)})
            QCOMPARE(st.Seen(corner), QColor(Qt::black));
        QCOMPARE(st.Seen({7, 0}), QColor(0x20, 0x60, 0xC0));
        QCOMPARE(st.Seen({1, 1}), QColor(0x20, 0x60, 0xC0));
        st.btn->SetFocusRect(false);
        QCOMPARE(st.Seen({0, 0}), QColor(0x20, 0x60, 0xC0));
    }

    // Shaped, the corner brackets would be cut away: the focus shows as a
    // ring along the outline instead, the face inside it untouched, and
    // goes with the focus.
    void focusedShapedFaceShowsARing()
    {
        Stage st;
        auto *other = new QLineEdit(&st.window);
        other->setGeometry(10, 50, 80, 20);
        other->show();
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        const QColor body(0x20, 0x60, 0xC0);
        st.btn->SetFace(RoundedFace(body.rgb()));
        st.btn->SetAutoShape(true);
        QVERIFY(!st.btn->FocusRect());
        QCOMPARE(st.Seen({42, 0}), body);
        st.btn->setFocus();
        QTRY_VERIFY(st.btn->hasFocus());
        for (QPoint edge : {QPoint(42, 0), QPoint(42, 1), QPoint(0, 10), QPoint(84, 10), QPoint(42, 20), QPoint(2, 1)})
            QVERIFY2(st.Seen(edge) != body, qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
        for (QPoint inside : {QPoint(42, 2), QPoint(42, 10), QPoint(3, 10), QPoint(81, 18)})
            QCOMPARE(st.Seen(inside), body);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(st.Seen({42, 0}), body);
    }

    void glyphPlacement_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<bool>("shaded");
        // x = round((85 - 0 - 8 - 2) / 2), y = round((21 - 8 + 2) / 2)
        QTest::newRow("normal") << "normal" << QPoint(38, 8) << false;
        QTest::newRow("pressed") << "pressed" << QPoint(39, 9) << false;
        QTest::newRow("disabled") << "disabled" << QPoint(38, 8) << true;
    }
    void glyphPlacement()
    {
        QFETCH(QString, state);
        QFETCH(QPoint, topLeft);
        QFETCH(bool, shaded);
        Stage st;
        const TImageList glyphs{Solid({8, 8}, qRgb(0xE0, 0x20, 0x20))};
        st.btn->SetGlyphs(&glyphs);
        st.btn->SetColorLo(QColor(0x40, 0x40, 0x40));
        if (state == "pressed")
            st.btn->setDown(true);
        if (state == "disabled")
            st.btn->setEnabled(false);
        const QColor expected = shaded ? QColor(0x40, 0x40, 0x40) : QColor(0xE0, 0x20, 0x20);
        QCOMPARE(st.Seen(topLeft), expected);
        QCOMPARE(st.Seen(topLeft + QPoint(7, 7)), expected);
        QVERIFY(st.Seen(topLeft - QPoint(1, 1)) != expected);
        st.btn->SetGlyphIndex(-1);
        QVERIFY(st.Seen(topLeft + QPoint(3, 3)) != expected);
    }

    void doubleClickIsTwoPresses()
    {
        Stage st;
        QSignalSpy clicked(st.btn, &QAbstractButton::clicked);
        // What the system sends for a double click: press, release, double
        // click, release.
        QTest::mouseClick(st.btn, Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mouseDClick(st.btn, Qt::LeftButton, {}, QPoint(40, 10));
        QTest::mouseRelease(st.btn, Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(clicked.count(), 2);
    }
};

QTEST_MAIN(TestTrifaceBtn)
#include "tst_utrifacebtn.moc"
