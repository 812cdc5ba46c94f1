#pragma once

// Entering addresses on the IP configuration page as a user does, and the
// validation cases both the page test and the end-to-end test run.

#include "controls/centeredit.h"
#include "pages/uframeipeditrect.h"

#include <QString>
#include <QTest>

// Replaces the four fields of an address box: click, select all, type.
inline void TypeAddress(TFrameIPEditRect *box, const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        TCenterEdit *field = box->Fields[i];
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, parts.value(i));
    }
}

// Rows: address, mask and gateway as typed ("..." leaves a box empty), the
// message shown (empty: the input is valid and goes to the unit), and the
// address box afterwards. The local address of the tests is 192.168.0.10.
// Without validRows only the rows that end in a message.
inline void AddIPValidationRows(bool validRows = true)
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shownAddress");
    const char *badIP = "The IP Address entered is invalid.";
    const char *badMask = "The Subnet Mask entered is invalid.";
    const char *badGateway = "The Default Gateway entered is invalid.";
    const char *sameAsLocal = "The IP Address is the same as local host IP.";
    const char *valid = "";
    struct Row
    {
        const char *name, *address, *mask, *gateway, *message, *shown;
    };
    const Row rows[] = {
        {"1 no address", "...", "255.255.255.0", "", badIP, ""},
        // Leaving a box (Next takes the focus) makes its empty fields 0.
        {"1 a partly empty address", "192.168..5", "255.255.255.0", "", valid, "192.168.0.5"},
        {"2 0.0.0.0", "0.0.0.0", "255.0.0.0", "", badIP, "0.0.0.0"},
        {"2 loopback", "127.0.0.1", "255.0.0.0", "", badIP, "127.0.0.1"},
        {"2 multicast", "224.0.0.1", "255.0.0.0", "", badIP, "224.0.0.1"},
        {"3 no mask", "192.168.0.5", "...", "", badMask, "192.168.0.5"},
        {"4 holes in the mask", "192.168.0.5", "255.0.255.0", "", badMask, "192.168.0.5"},
        {"4 all ones", "192.168.0.5", "255.255.255.255", "", badMask, "192.168.0.5"},
        {"4 all zeros", "192.168.0.5", "0.0.0.0", "", badMask, "192.168.0.5"},
        {"5 network address", "192.168.0.0", "255.255.255.0", "", badIP, "192.168.0.0"},
        {"5 broadcast of a /16", "172.16.255.255", "255.255.0.0", "", valid, "172.16.255.254"},
        {"host 255 corrected", "192.168.0.255", "255.255.255.0", "", valid, "192.168.0.254"},
        // Only the subnet's broadcast address is corrected.
        {"a .255 host of a /16 stays", "10.0.0.255", "255.255.0.0", "", valid, "10.0.0.255"},
        {"a .255 host of a /8 stays", "10.1.2.255", "255.0.0.0", "", valid, "10.1.2.255"},
        {"5 broadcast of a /25", "192.168.0.127", "255.255.255.128", "", badIP, "192.168.0.127"},
        {"3 no mask, host 255 kept", "192.168.0.255", "...", "", badMask, "192.168.0.255"},
        {"6 the local address", "192.168.0.10", "255.255.255.0", "", sameAsLocal, "192.168.0.10"},
        {"7 no gateway", "192.168.0.5", "255.255.255.0", "...", valid, "192.168.0.5"},
        {"8 a partly empty gateway", "192.168.0.5", "255.255.255.0", "192.168..1", valid, "192.168.0.5"},
        {"9 gateway in another subnet", "192.168.0.11", "255.255.255.0", "192.168.1.1", badGateway, "192.168.0.11"},
        {"10 gateway is the network", "192.168.0.5", "255.255.255.0", "192.168.0.0", badGateway, "192.168.0.5"},
        {"10 gateway is the broadcast", "192.168.0.5", "255.255.255.0", "192.168.0.255", badGateway, "192.168.0.5"},
        {"gateway equal to the address", "192.168.0.5", "255.255.255.0", "192.168.0.5", valid, "192.168.0.5"},
        {"valid", "10.1.2.3", "255.0.0.0", "10.0.0.1", valid, "10.1.2.3"},
    };
    for (const Row &r : rows)
        if (validRows || *r.message)
            QTest::newRow(r.name) << QString::fromLatin1(r.address) << QString::fromLatin1(r.mask)
                                  << QString::fromLatin1(r.gateway) << QString::fromLatin1(r.message)
                                  << QString::fromLatin1(r.shown);
}
