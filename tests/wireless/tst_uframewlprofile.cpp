/*
 * Drives the wireless profile container of the wizard through its sub-pages: network name,
 * wireless mode, security, WEP key or passphrase, and the summary that saves, prints and applies
 * the settings. Each test sets the shared g_Var state first, then enters the container and moves
 * with the Next and Back helpers, which click a sub-page's button and settle before any check. The
 * results are read from the current page and sub-page, the stored g_Var.Profile fields, the
 * message boxes, and the opcodes the unit received. Each _data function pairs with the test of the
 * same name, one row per case.
 */
#include "wltestbench.h"
#include "../support/dialogdriver.h"

#include "controls/utrifacebtn.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>

namespace {
// Returns "<missing>" when the file cannot be opened, so a comparison against the expected summary
// fails with a visible value instead of an empty array.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// The first row of image (or of its column x) that is not white.
int FirstInkRow(const QImage &image, int x = -1)
{
    // Scans rows top to bottom. For x below zero the inner loop covers every column; otherwise it
    // covers only column x. The mask drops the alpha byte so only the colour is compared with
    // white. Example: if the first non-white pixel in column x is at row 3, the result is 3.
    for (int y = 0; y < image.height(); ++y)
        for (int from = x < 0 ? 0 : x, to = x < 0 ? image.width() : x + 1; from < to; ++from)
            if ((image.pixel(from, y) & 0xFFFFFF) != 0xFFFFFF)
                return y;
    // No ink at all gives the image height, one past the last row.
    return image.height();
}
} // namespace

// The wireless profile container and its sub-pages in the wizard window.
class TestWlProfile : public QObject
{
    Q_OBJECT

    std::unique_ptr<WizardBench> b;
    // Pages registered by Placeholder in init; tests compare the form's current page with them to
    // see where Next or Back leads.
    TFrameBase *setWlMethod = nullptr;
    TFrameBase *siteSurvey = nullptr;
    TFrameBase *success = nullptr;
    // The real container page, fetched again for each test because init builds a new bench.
    TFrameWlProfile *profile = nullptr;

    // Shows the container with Show's default direction. Which sub-page it opens on is left to the
    // container; backAndForth expects the SSID sub-page after a new entry.
    TFrameWlProfile *Enter()
    {
        return b->Show<TFrameWlProfile>(TFormMain::pgWlProfile);
    }
    // Clicks, then calls Settle so the checks that follow see the state after the click has been
    // handled.
    void Next(TFrameWlProfPage *page)
    {
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
    }
    void Back(TFrameWlProfPage *page)
    {
        QTest::mouseClick(page->BtnBack, Qt::LeftButton);
        b->Settle();
    }
    // Walks from the SSID sub-page to the security sub-page and picks the
    // security value.
    void ToSecurity(const QString &ssid, int security)
    {
        // Reaches security through the SSID and wireless-mode sub-pages. setText replaces the
        // box's text without keystrokes, so the box's input limit does not apply. The last Next
        // leads on by the picked value: 0 goes to the summary, 1 to WEP and 2 to the passphrase
        // sub-page, as the tests below expect.
        Enter();
        profile->FrameWlProfSSID1->EdtSSID->setText(ssid);
        Next(profile->FrameWlProfSSID1);
        Next(profile->FrameWlProfWlMode1);
        // A failing QCOMPARE here returns only from this helper. The calling test goes on with its
        // own steps, but it is already marked failed.
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSecurity1);
        SelectComboByValueForTest(profile->FrameWlProfSecurity1->CmbSecurity, security);
        Next(profile->FrameWlProfSecurity1);
    }
    static void SelectComboByValueForTest(QComboBox *combo, int value)
    {
        // findData returns -1 for a value that is not in the list, and index -1 leaves the combo
        // with no current item.
        combo->setCurrentIndex(combo->findData(value));
    }

private slots:
    void init()
    {
        // init runs before each test function and before each data row, so every case starts from
        // a new bench.
        b = std::make_unique<WizardBench>();
        setWlMethod = b->Placeholder(TFormMain::pgSetWlMethod, "FakeSetWlMethod");
        siteSurvey = b->Placeholder(TFormMain::pgSiteSurvey, "FakeSiteSurvey");
        success = b->Placeholder(TFormMain::pgSuccess, "FakeSuccess");
        profile = qobject_cast<TFrameWlProfile *>(b->Form->Page(TFormMain::pgWlProfile));
        // Sets the pause before the read-back to 5 ms for the apply rows; windowGoneDuringPause
        // raises it to 300 so the window can close during the pause.
        profile->FrameWlProfConfirm1->ReadBackPauseMs = 5;
        // Every case starts as an access point whose current security is 0. The "(now: ...)" text
        // on the summary depends on WL_SECURITY_MODE, so a leftover value would change what other
        // tests see.
        g_Var.DeviceMode = DEVICE_AP;
        g_Var.CurWlConfig.WL_SECURITY_MODE = 0;
    }

    void cleanup()
    {
        // The bench is released before the check, so any window or dialog still alive after that
        // fails the test.
        b.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // current is the profile's SSID before entry, picked is the network chosen from the survey,
    // shown is the box's text, and stored is the bytes kept after Next. An access point takes the
    // INI name over its current one, while a bridge takes the picked network even when the INI
    // names one.
    void ssidStart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("picked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("stored");
        const QByteArray ini = "[Setting]\nSSID=from-ini\n";
        // The expected text for both the UTF-8 bytes C3 A9 and the single byte E9, which the rows
        // read as the same character.
        const QString cafe = QStringLiteral("caf\u00E9");
        QTest::newRow("ap, configured") << DEVICE_AP << ini << QByteArray("current") << QByteArray("picked")
                                        << "from-ini" << QByteArray("from-ini");
        QTest::newRow("ap, current") << DEVICE_AP << QByteArray() << QByteArray("current") << QByteArray("picked")
                                     << "current" << QByteArray("current");
        // The shipped file names no network: an access point keeps its own.
        QFile shipped(QStringLiteral(SWP_SHIPPED_INI));
        // A failed QVERIFY in a _data function stops row generation, so a missing shipped file
        // reports as one failure.
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QTest::newRow("ap, the shipped INI") << DEVICE_AP << shipped.readAll() << QByteArray("Office")
                                             << QByteArray("picked") << "Office" << QByteArray("Office");
        // The single byte E9 is not valid UTF-8; the page shows it as one character, and the name
        // goes on as the original four bytes because nobody edited it.
        QTest::newRow("ap, current not utf-8") << DEVICE_AP << QByteArray() << QByteArray("caf\xE9")
                                               << QByteArray("picked") << cafe << QByteArray("caf\xE9");
        QTest::newRow("bridge, picked") << DEVICE_WBRIDGE << ini << QByteArray("current") << QByteArray("picked")
                                        << "picked" << QByteArray("picked");
        QTest::newRow("bridge, picked utf-8") << DEVICE_WBRIDGE << ini << QByteArray("current")
                                              << QByteArray("caf\xC3\xA9") << cafe << QByteArray("caf\xC3\xA9");
        QTest::newRow("bridge, picked not utf-8") << DEVICE_WBRIDGE << ini << QByteArray("current")
                                                  << QByteArray("caf\xE9") << cafe << QByteArray("caf\xE9");
        // 30 letters plus a lead byte and one continuation byte make 32 bytes, the most the record
        // holds. The sequence is cut short, so the expected text shows each of the last two bytes
        // as its own character, and the stored name keeps all 32 bytes unchanged.
        const QByteArray cut = QByteArray(30, 'n') + "\xE2\x82";
        QTest::newRow("bridge, 32 bytes with a cut sequence")
            << DEVICE_WBRIDGE << ini << QByteArray("current") << cut
            << QString(30, QLatin1Char('n')) + QStringLiteral("\u00E2\u0082") << cut;
    }

    // The box starts from the INI, the current name or the picked network;
    // a name is bytes, shown as text, and goes on unchanged when kept.
    void ssidStart()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, picked);
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);
        b->Configure(ini);
        g_Var.DeviceMode = mode;
        // Sets the unit's current name in the profile record; only the access-point rows without
        // an INI name show it.
        SetField(g_Var.Profile.WL_SSID, current);
        g_Var.SelectedAP.Ssid = picked;
        Enter();
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSSID1);
        QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), shown);
        // stored is compared as bytes: a kept name returns to the record exactly as it arrived,
        // not decoded and re-encoded.
        Next(profile->FrameWlProfSSID1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfWlMode1);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), stored);
    }

    // A network name changed in the box is what was typed, in UTF-8.
    void ssidEdited()
    {
        // The picked name is the single byte E9 form, shown as "café" in the box.
        g_Var.DeviceMode = DEVICE_WBRIDGE;
        g_Var.SelectedAP.Ssid = "caf\xE9";
        Enter();
        // One keystroke makes the text an edit, so the whole box is re-encoded as UTF-8: the
        // 4-byte "caf\xE9" plus 's' becomes 6 bytes, because the é now takes two.
        QTest::keyClick(profile->FrameWlProfSSID1->EdtSSID, Qt::Key_S);
        Next(profile->FrameWlProfSSID1);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), QByteArray("caf\xC3\xA9s"));
    }

    // An empty SSID is refused with its message; 32 characters are the most
    // the box takes and are stored whole, with the channels cleared.
    void ssidValidation()
    {
        // Non-zero channels, so the checks after Next prove that accepting an SSID clears them.
        g_Var.Profile.WL_STD_CH = 6;
        g_Var.Profile.WL_EXT_CH = 2;
        Enter();
        TFrameWlProfSSID *page = profile->FrameWlProfSSID1;
        // An empty box: Next must show "No SSID", stay on the sub-page and leave the record empty.
        page->EdtSSID->clear();
        Next(page);
        QCOMPARE(b->Boxes.Texts, QStringList{"No SSID"});
        QCOMPARE(profile->CurrentSubPage(), page);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), QByteArray());

        // 40 keystrokes leave 32 characters, the box's limit.
        QTest::keyClicks(page->EdtSSID, QString(40, QLatin1Char('s')));
        QCOMPARE(page->EdtSSID->text().size(), 32);
        page->EdtSSID->clear();
        QTest::keyClicks(page->EdtSSID, QString(31, QLatin1Char('s')));
        page->EdtSSID->insert(QStringLiteral("\u00e9")); // as typed: 33 bytes would not fit the record
        QCOMPARE(page->EdtSSID->text().size(), 31);
        // 'x' is one byte, which brings the name to exactly 32 bytes; it is stored whole.
        QTest::keyClick(page->EdtSSID, Qt::Key_X);
        Next(page);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), QByteArray(31, 's') + 'x');
        QCOMPARE(g_Var.Profile.WL_STD_CH, 0);
        QCOMPARE(g_Var.Profile.WL_EXT_CH, 0);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfWlMode1);
        // After the SSID step the wireless mode sub-page offers three entries with the one whose
        // data is 9 preselected.
        QCOMPARE(profile->FrameWlProfWlMode1->CmbMode->currentData().toInt(), 9);
        QCOMPARE(profile->FrameWlProfWlMode1->CmbMode->count(), 3);
    }

    // length 0 is the 64-bit key and 1 the 128-bit key, as the summary's "128 bit" for
    // WL_WEPKEY_LEN 1 shows. An empty stored column means the key is refused with message.
    void wepKey_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("64 ascii") << 0 << "a#c d" << QByteArray("a#c d") << "";
        // A key of the hex length that is all hex digits is stored in upper case; ASCII keys are
        // stored as typed.
        QTest::newRow("64 hex, lower case") << 0 << "0a1b2c3d4e" << QByteArray("0A1B2C3D4E") << "";
        // Ten characters, the hex length for 64 bits, with one non-hex character gives the hex
        // message, not the ASCII one.
        QTest::newRow("64 hex length, non-hex") << 0 << "0a1b2c3d4g" << QByteArray() << "h64";
        // Seven characters is neither 5 nor 10, so it gets the ASCII-length message.
        QTest::newRow("64, 7 characters") << 0 << "1234567" << QByteArray() << "a64";
        // The 64-bit box stops at 10 characters, so only "0123456789" arrives, which is a valid
        // hex key.
        QTest::newRow("64, 26 typed: box takes 10") << 0 << "0123456789abcdef0123456789" << QByteArray("0123456789")
                                                     << "";
        QTest::newRow("128 ascii") << 1 << "abcdefghijklm" << QByteArray("abcdefghijklm") << "";
        QTest::newRow("128 hex") << 1 << "0123456789abcdef0123456789" << QByteArray("0123456789ABCDEF0123456789")
                                 << "";
        QTest::newRow("128 hex length, non-hex") << 1 << "0123456789abcdef012345678z" << QByteArray() << "h128";
        QTest::newRow("128, 12 characters") << 1 << "abcdefghijkl" << QByteArray() << "a128";
        // Keys are bytes, one per character: a character outside printable
        // ASCII would make the key longer than its length says.
        QTest::newRow("64, five e-acute") << 0 << QString(5, QChar(0xE9)) << QByteArray() << "a64";
        // Five characters but six UTF-8 bytes, so the key does not have the ASCII length.
        QTest::newRow("64, one e-acute") << 0 << QStringLiteral("abcd\u00E9") << QByteArray() << "a64";
        QTest::newRow("128, thirteen e-acute") << 1 << QString(13, QChar(0xE9)) << QByteArray() << "a128";
        // 26 characters is the 128-bit hex length, so the last character that is not hex selects
        // the hex message.
        QTest::newRow("128 hex length, e-acute") << 1 << QString(25, QLatin1Char('a')) + QChar(0xE9) << QByteArray()
                                                 << "h128";
    }

    // The key is classified by its length against the box's limit; each
    // kind of error has its own message.
    void wepKey()
    {
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        // Short INI texts make each refusal identifiable by its message alone.
        b->Configure("[Message]\nER_WEP64=a64\nER_WEP64Hex=h64\nER_WEP128=a128\nER_WEP128Hex=h128\n");
        // The WEP sub-page preselects the stored authentication and, on success, leaves it at 1.
        g_Var.Profile.WL_AUTH_MODE = 1;
        ToSecurity(QStringLiteral("net"), 1);
        TFrameWlProfWEP *page = profile->FrameWlProfWEP1;
        QCOMPARE(profile->CurrentSubPage(), page);
        // An access point is offered three authentication entries; bridgePreselection expects two
        // for a bridge.
        QCOMPARE(page->CmbAuthen->count(), 3);
        QCOMPARE(page->CmbAuthen->currentData().toInt(), 1);
        SelectComboByValueForTest(page->CmbWEP, length);
        TypeText(page->EdtKey1, typed);
        Next(page);
        // Refused rows stop here: one message box, and the sub-page stays.
        if (stored.isEmpty()) {
            QCOMPARE(b->Boxes.Texts, QStringList{message});
            QCOMPARE(profile->CurrentSubPage(), page);
            return;
        }
        QVERIFY(b->Boxes.Texts.isEmpty());
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfConfirm1);
        // The key and its length go into the profile only once the summary is reached.
        QCOMPARE(FieldText(g_Var.Profile.WL_WEPKEY), stored);
        QCOMPARE(g_Var.Profile.WL_WEPKEY_LEN, length);
        QCOMPARE(g_Var.Profile.WL_AUTH_MODE, 1);
    }

    // Without INI texts every WEP error shows the general one; changing the
    // key length empties the key box.
    void wepDefaultsAndLengthChange()
    {
        // No INI texts here, so the refusal shows the built-in general message; authentication is
        // expected at 0, not the 1 that wepKey stored.
        ToSecurity(QStringLiteral("net"), 1);
        TFrameWlProfWEP *page = profile->FrameWlProfWEP1;
        QCOMPARE(page->CmbAuthen->currentData().toInt(), 0);
        QTest::keyClicks(page->EdtKey1, QStringLiteral("abc"));
        Next(page);
        QCOMPARE(b->Boxes.Texts, QStringList{"You have entered an incorrect WEP key. Please try again."});
        // Changing to the 128-bit length empties the box and raises its limit to 26, the 128-bit
        // hex length.
        SelectComboByValueForTest(page->CmbWEP, 1);
        QCOMPARE(page->EdtKey1->text(), QString());
        QCOMPARE(page->EdtKey1->maxLength(), 26);
    }

    // cipher is -1 on refused rows, where it is not checked. Accepted passphrases are 8 to 63
    // printable ASCII characters or exactly 64 hex digits.
    void psk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("wpaMode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cipher");
        const QString lengthMessage = QStringLiteral("Passphrase should be between 8 and 63 characters in ASCII format.");
        QTest::newRow("7") << "1234567" << 2 << lengthMessage << -1;
        QTest::newRow("8, any characters") << "Ab #!?z." << 0 << "" << 0;
        QTest::newRow("63") << QString(63, QLatin1Char('Q')) << 1 << "" << 1;
        // A 64-digit hex key keeps its mixed case; unlike WEP keys it is not changed to upper
        // case.
        QTest::newRow("64 hex, as typed") << QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('F')) << 2 << ""
                                          << 2;
        // 64 characters counts as a hex key, so one 'g' gives the hex message.
        QTest::newRow("64 with a g") << QString(63, QLatin1Char('a')) + QLatin1Char('g') << 2
                                     << "Passphrase should be 64 hex digits." << -1;
        // 32 characters of two bytes each would reach the unit as 64 bytes,
        // which it reads as a hex key.
        QTest::newRow("32 e-acute") << QString(32, QChar(0xE9)) << 2 << lengthMessage << -1;
        // Eight characters and within the length range, yet refused with the length message,
        // because ö is not ASCII.
        QTest::newRow("8 with an e-acute") << QStringLiteral("passw\u00F6rd") << 2 << lengthMessage << -1;
        // 63 characters but 64 bytes, which would reach the unit with the hex length.
        QTest::newRow("63 characters, 64 bytes") << QString(62, QLatin1Char('a')) + QChar(0xE9) << 2 << lengthMessage
                                                 << -1;
    }

    void psk()
    {
        QFETCH(QString, typed);
        QFETCH(int, wpaMode);
        QFETCH(QString, message);
        QFETCH(int, cipher);
        g_Var.Profile.WL_WPA_MODE = 7; // not in the list: "WPA or WPA2"
        ToSecurity(QStringLiteral("net"), 2);
        TFrameWlProfPSK *page = profile->FrameWlProfPSK1;
        QCOMPARE(profile->CurrentSubPage(), page);
        // The unlisted mode falls back to the entry with data 2, whose cipher reads "TKIP and
        // AES".
        QCOMPARE(page->CmbWPAMode->currentData().toInt(), 2);
        QCOMPARE(page->LbCipherValue->text(), QStringLiteral("TKIP and AES"));
        SelectComboByValueForTest(page->CmbWPAMode, wpaMode);
        TypeText(page->EdtPassphrase, typed);
        Next(page);
        if (!message.isEmpty()) {
            QCOMPARE(b->Boxes.Texts, QStringList{message});
            QCOMPARE(profile->CurrentSubPage(), page);
            return;
        }
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfConfirm1);
        // The passphrase is stored as the UTF-8 bytes of the typed text; the cipher follows the
        // WPA mode, 0 to 0, 1 to 1 and 2 to 2 in these rows.
        QCOMPARE(FieldText(g_Var.Profile.WL_WPA_PSK), typed.toUtf8());
        QCOMPARE(g_Var.Profile.WL_WPA_MODE, wpaMode);
        QCOMPARE(g_Var.Profile.WL_WPA_CIPHER, cipher);
    }

    // Back retraces the forward path; "None" clears stored keys; Back on the
    // SSID sub-page leaves the container; a new entry starts afresh.
    void backAndForth()
    {
        // Stale keys in the record, so the checks after picking None prove that it clears both.
        SetField(g_Var.Profile.WL_WEPKEY, "old-wep");
        SetField(g_Var.Profile.WL_WPA_PSK, "old-psk-key");
        // Security 0 goes straight to the summary; no key sub-page is shown.
        ToSecurity(QStringLiteral("typed"), 0);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfConfirm1);
        QCOMPARE(FieldText(g_Var.Profile.WL_WEPKEY), QByteArray());
        QCOMPARE(FieldText(g_Var.Profile.WL_WPA_PSK), QByteArray());
        // None also resets the WEP key index to 1 and the WPA mode to 2.
        QCOMPARE(g_Var.Profile.WL_WEPKEY_INDEX, 1);
        QCOMPARE(g_Var.Profile.WL_WPA_MODE, 2);
        // Back from the summary goes to the sub-page that led there: security after None, the
        // passphrase sub-page after a passphrase.
        Back(profile->FrameWlProfConfirm1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSecurity1);
        SelectComboByValueForTest(profile->FrameWlProfSecurity1->CmbSecurity, 2);
        Next(profile->FrameWlProfSecurity1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfPSK1);
        QTest::keyClicks(profile->FrameWlProfPSK1->EdtPassphrase, QStringLiteral("12345678"));
        Next(profile->FrameWlProfPSK1);
        Back(profile->FrameWlProfConfirm1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfPSK1);
        Back(profile->FrameWlProfPSK1);
        Back(profile->FrameWlProfSecurity1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfWlMode1);
        Back(profile->FrameWlProfWlMode1);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSSID1);
        // A backward return keeps the typed name rather than rereading the record.
        QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), QStringLiteral("typed"));
        QCOMPARE(b->Form->CurrentPage(), profile);
        // Back on the first sub-page leaves the container for the method page.
        Back(profile->FrameWlProfSSID1);
        QCOMPARE(b->Form->CurrentPage(), setWlMethod);
        // The new entry below rereads the record, so the box shows "fresh" and not the earlier
        // typed name.
        SetField(g_Var.Profile.WL_SSID, "fresh");
        Enter();
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSSID1);
        QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), QStringLiteral("fresh"));
    }

    // encryption and authentication are the picked network's bytes. security is the expected
    // preselection (0 None, 1 WEP, 2 WPA-PSK), and wpaMode is checked only for WPA-PSK. An
    // authentication of 6 falls back to None.
    void bridgePreselection_data()
    {
        QTest::addColumn<int>("encryption");
        QTest::addColumn<int>("authentication");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("wpaMode");
        QTest::newRow("open") << 0 << 0 << 0 << -1;
        QTest::newRow("wep") << 1 << 0 << 1 << -1;
        QTest::newRow("aes, wpa2-psk") << 3 << 3 << 2 << 1;
        QTest::newRow("tkip, wpa-psk") << 2 << 2 << 2 << 0;
        QTest::newRow("tkip/aes, mixed psk") << 4 << 4 << 2 << 2;
        QTest::newRow("aes, wpa2 enterprise") << 3 << 6 << 0 << -1;
    }

    // In bridge mode the picked access point decides the preselections.
    void bridgePreselection()
    {
        QFETCH(int, encryption);
        QFETCH(int, authentication);
        QFETCH(int, security);
        QFETCH(int, wpaMode);
        g_Var.DeviceMode = DEVICE_WBRIDGE;
        g_Var.SelectedAP.Ssid = "picked";
        g_Var.SelectedAP.Encryption = static_cast<std::uint8_t>(encryption);
        g_Var.SelectedAP.Authentication = static_cast<std::uint8_t>(authentication);
        Enter();
        Next(profile->FrameWlProfSSID1);
        Next(profile->FrameWlProfWlMode1);
        QCOMPARE(profile->FrameWlProfSecurity1->CmbSecurity->currentData().toInt(), security);
        Next(profile->FrameWlProfSecurity1);
        if (security == 1) {
            // In bridge mode the WEP sub-page offers two authentication entries and preselects 0.
            QCOMPARE(profile->FrameWlProfWEP1->CmbAuthen->count(), 2);
            QCOMPARE(profile->FrameWlProfWEP1->CmbAuthen->currentData().toInt(), 0);
        }
        if (security == 2) {
            QCOMPARE(profile->FrameWlProfPSK1->CmbWPAMode->currentData().toInt(), wpaMode);
            // WPA mode 1 shows the AES cipher; the save test prints that mode as "WPA2 Only".
            if (wpaMode == 1)
                QCOMPARE(profile->FrameWlProfPSK1->LbCipherValue->text(), QStringLiteral("AES"));
        }
    }

    // method 2 is setup by hand. The network rows show for an access point and for a bridge set up
    // by hand, but not for a bridge that picked a network.
    void summary_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("heading");
        QTest::newRow("access point") << DEVICE_AP << 1 << true << "Configure" << "Wireless Settings";
        QTest::newRow("bridge, picked") << DEVICE_WBRIDGE << 1 << false << "Connect" << "Wireless Profile";
        QTest::newRow("bridge, by hand") << DEVICE_WBRIDGE << 2 << true << "Connect" << "Wireless Profile";
    }

    // The summary's rows, captions and positions by mode.
    void summary()
    {
        QFETCH(int, mode);
        QFETCH(int, method);
        QFETCH(bool, network);
        QFETCH(QString, next);
        QFETCH(QString, heading);
        g_Var.DeviceMode = mode;
        g_Var.WlSetupMethod = method;
        g_Var.NewIPSettings.LAN_IP = 0xC0A80A64;
        g_Var.NewIPSettings.LAN_NETMASK = 0xFFFFFF00;
        g_Var.NewIPSettings.LAN_GATEWAY = 0xC0A80A01;
        // Length 1 preselects the 128-bit key, so the 13 letters typed below are accepted;
        // authentication 2 reads "Auto" for an access point and "Open" for a bridge.
        g_Var.Profile.WL_WEPKEY_LEN = 1;
        g_Var.Profile.WL_AUTH_MODE = 2;
        // Four characters plus 28 gives 32 characters, the longest name, with an ampersand that
        // the label must show as typed.
        ToSecurity(QStringLiteral("a&b ") + QString(28, QLatin1Char('w')), 1);
        QTest::keyClicks(profile->FrameWlProfWEP1->EdtKey1, QStringLiteral("abcdefghijklm"));
        Next(profile->FrameWlProfWEP1);
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        QCOMPARE(profile->CurrentSubPage(), c);
        QCOMPARE(c->BtnNext->text(), next);
        QCOMPARE(c->LbWirelessInfo->text(), heading);
        QCOMPARE(c->LbNetworkInfo->isVisible(), network);
        QCOMPARE(c->LblIP->isVisible(), network);
        QCOMPARE(c->LblIP->text(), QStringLiteral("192.168.10.100"));
        QCOMPARE(c->LblGateway->text(), QStringLiteral("192.168.10.1"));
        const int t = c->LbNetworkInfo->y();
        // Without the network rows, the wireless heading takes the network heading's place and the
        // key row moves up by 73: 182 - 73 = 109, so the wireless block keeps its own spacing.
        QCOMPARE(c->LbWirelessInfo->y(), network ? t + 73 : t);
        QCOMPARE(c->LbInfo3->y(), network ? t + 182 : t + 109);
        // The first heading reads inside the group box, clear of its top
        // border, and the last row stays above the line about saving.
        QLabel *first = network ? c->LbNetworkInfo : c->LbWirelessInfo;
        // The border's row is read in one column 20 px left of the group box's right edge; the
        // first heading's ink must start at least 3 px below it.
        const int border = FirstInkRow(c->GBox->grab().toImage(), c->GBox->width() - 20);
        const int ink = FirstInkRow(first->grab().toImage());
        QVERIFY2(first->y() + ink >= border + 3,
                 qPrintable(QStringLiteral("text from %1, border at %2").arg(first->y() + ink).arg(border)));
        QVERIFY(c->LbInfo3->geometry().bottom() < c->LbComfirmMsg->y());
        QCOMPARE(c->LblSSID->text(), QStringLiteral("a&b ") + QString(28, QLatin1Char('w')));
        // A name too wide for its label ends in an ellipsis; otherwise the label shows it whole.
        QVERIFY(c->LblSSID->ShownText().endsWith(QChar(0x2026)) || c->LblSSID->ShownText() == c->LblSSID->text());
        QCOMPARE(c->LblWirelessMode->text(), QStringLiteral("2.4GHz 802.11 b/g/n mixed mode"));
        QCOMPARE(c->LblSecurity->text(), QStringLiteral("WEP"));
        QCOMPARE(c->LbInfo1->text() + c->LblInfo1->text(), QStringLiteral("WEP Key Length:128 bit"));
        QCOMPARE(c->LbInfo2->text() + c->LblInfo2->text(),
                 mode == DEVICE_AP ? QStringLiteral("Authentication:Auto") : QStringLiteral("Authentication:Open"));
        QCOMPARE(c->LbInfo3->text() + c->LblInfo3->text(), QStringLiteral("Key:abcdefghijklm"));
    }

    // Security None for an access point that had security: the summary says
    // what it replaces, on screen and in the saved file in the same words.
    void securityDowngrade_data()
    {
        // now is the unit's current security from CurWlConfig and security is the new choice. Only
        // an access point that had WEP or WPA-PSK and picks None gets the "(now: ...)" suffix.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("shown");
        QTest::newRow("WPA-PSK to none") << DEVICE_AP << 2 << 0 << "None (now: WPA-PSK)";
        QTest::newRow("WEP to none") << DEVICE_AP << 1 << 0 << "None (now: WEP)";
        QTest::newRow("none stays none") << DEVICE_AP << 0 << 0 << "None";
        QTest::newRow("WPA-PSK kept") << DEVICE_AP << 2 << 2 << "WPA-PSK";
        // A bridge joins another network: nothing of its own is weakened.
        QTest::newRow("bridge") << DEVICE_WBRIDGE << 2 << 0 << "None";
    }

    void securityDowngrade()
    {
        QFETCH(int, mode);
        QFETCH(int, now);
        QFETCH(int, security);
        QFETCH(QString, shown);
        g_Var.DeviceMode = mode;
        g_Var.WlSetupMethod = 1;
        g_Var.CurWlConfig.WL_SECURITY_MODE = now;
        ToSecurity(QStringLiteral("net"), security);
        if (security == 2) {
            profile->FrameWlProfPSK1->EdtPassphrase->setText(QStringLiteral("kept pass phrase"));
            Next(profile->FrameWlProfPSK1);
        }
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        QCOMPARE(profile->CurrentSubPage(), c);
        QCOMPARE(c->LblSecurity->text(), shown);
        // The saved text uses the same words, each line tab-indented and ending in CR LF.
        QVERIFY(c->SummaryText().contains("\tSecurity Mode: " + shown.toUtf8() + "\r\n"));
    }

    // The key row shows every character of the longest keys (64 hex digits,
    // 63 wide letters), wrapped inside the group box, with the line about
    // saving below it.
    void wholeKeyShown_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        // 16 hex digits repeated four times make the 64-digit key; 63 capital W is the longest
        // passphrase in a wide letter.
        const QString hex = QStringLiteral("0123456789abcdef").repeated(4);
        const QString wide = QString(63, QLatin1Char('W'));
        QTest::newRow("access point, 64 hex digits") << DEVICE_AP << hex;
        QTest::newRow("access point, 63 wide letters") << DEVICE_AP << wide;
        QTest::newRow("bridge, 64 hex digits") << DEVICE_WBRIDGE << hex;
    }

    void wholeKeyShown()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        g_Var.DeviceMode = mode;
        g_Var.WlSetupMethod = 1;
        ToSecurity(QStringLiteral("net"), 2);
        profile->FrameWlProfPSK1->EdtPassphrase->setText(key);
        Next(profile->FrameWlProfPSK1);
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        QCOMPARE(profile->CurrentSubPage(), c);
        QLabel *value = c->LblInfo3;
        QCOMPARE(value->text(), key);
        const QRect inside = value->contentsRect();
        // The height the key needs when wrapped at any character within the label's content width,
        // measured with the label's own font; the 10000-pixel limit only leaves room for it.
        const int needed = value->fontMetrics()
                               .boundingRect(QRect(0, 0, inside.width(), 10000), Qt::TextWrapAnywhere, key)
                               .height();
        QVERIFY2(inside.height() >= needed, qPrintable(QStringLiteral("%1 of %2 pixels").arg(inside.height()).arg(needed)));
        // The key must stay within the group box and above the save line and button, and those
        // must stay inside the box with 2 px to spare.
        QVERIFY(value->geometry().right() < c->GBox->width());
        QVERIFY(value->geometry().bottom() < c->LbComfirmMsg->y());
        QVERIFY(value->geometry().bottom() < c->BtnSave->y());
        QVERIFY(c->BtnSave->geometry().bottom() < c->GBox->height() - 2);
        QVERIFY(c->LbComfirmMsg->geometry().bottom() < c->GBox->height() - 2);
    }

    // The save row moves down only as far as a wrapped key needs: where the
    // INI's layout put it, and the size its faces gave the buttons, stay.
    void saveRowKeepsItsPlace()
    {
        g_Var.DeviceMode = DEVICE_AP;
        g_Var.WlSetupMethod = 1;
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        // Positions set before entry, standing in for an INI layout; a short passphrase needs no
        // extra room, so neither they nor the button's size may change.
        c->BtnSave->move(300, 200);
        c->LbComfirmMsg->move(10, 203);
        const QSize size = c->BtnSave->size();
        ToSecurity(QStringLiteral("net"), 2);
        profile->FrameWlProfPSK1->EdtPassphrase->setText(QStringLiteral("short-phrase"));
        Next(profile->FrameWlProfPSK1);
        QCOMPARE(profile->CurrentSubPage(), c);
        QCOMPARE(c->BtnSave->pos(), QPoint(300, 200));
        QCOMPARE(c->LbComfirmMsg->pos(), QPoint(10, 203));
        QCOMPARE(c->BtnSave->size(), size);
    }

    // The expected file is CR LF lines with tab-indented entries. The access-point row carries the
    // network block with the addresses set in the test, while the bridge rows begin at "Wireless
    // Profile".
    void save_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("security");
        QTest::addColumn<QByteArray>("picked");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ap, none") << DEVICE_AP << 0 << QByteArray("home net") << "home net"
                                  << QByteArray("Network Settings\r\n\tIP Address: 10.0.0.2\r\n\tSubnet: 255.0.0.0\r\n"
                                                "\tGateway: 10.0.0.1\r\nWireless Settings\r\n\tSSID home net\r\n"
                                                "\tWireless Mode: 2.4GHz 802.11 b/g/n mixed mode\r\n"
                                                "\tSecurity Mode: None\r\n");
        const QByteArray bridgeTail = "\tWireless Mode: 2.4GHz 802.11 b/g/n mixed mode\r\n"
                                      "\tSecurity Mode: WPA-PSK\r\n\tWPA Mode: WPA2 Only\r\n"
                                      "\tCipher Type: AES\r\n\tKey: My Pass Phrase\r\n";
        QTest::newRow("bridge, wpa-psk") << DEVICE_WBRIDGE << 2 << QByteArray("home net") << "home net"
                                         << "Wireless Profile\r\n\tSSID home net\r\n" + bridgeTail;
        // The file holds the name as shown: the page's text, in UTF-8.
        QTest::newRow("bridge, name not utf-8") << DEVICE_WBRIDGE << 2 << QByteArray("caf\xE9")
                                                << QStringLiteral("caf\u00E9")
                                                << "Wireless Profile\r\n\tSSID caf\xC3\xA9\r\n" + bridgeTail;
    }

    // Save writes what the page shows, through the file dialog with the
    // text file filter.
    void save()
    {
        QFETCH(int, mode);
        QFETCH(int, security);
        QFETCH(QByteArray, picked);
        QFETCH(QString, ssid);
        QFETCH(QByteArray, expected);
        g_Var.DeviceMode = mode;
        g_Var.SelectedAP.Ssid = picked;
        // Encryption 3 and authentication 3 preselect WPA2 Only with AES, the values in the
        // expected tail.
        g_Var.SelectedAP.Encryption = 3;
        g_Var.SelectedAP.Authentication = 3;
        g_Var.NewIPSettings.LAN_IP = 0x0A000002;
        g_Var.NewIPSettings.LAN_NETMASK = 0xFF000000;
        g_Var.NewIPSettings.LAN_GATEWAY = 0x0A000001;
        // In the non-UTF-8 row the text set is what the box already shows, so the name is kept and
        // the record keeps the single byte, while the file gets the shown text in UTF-8.
        ToSecurity(ssid, security);
        if (security == 2) {
            QTest::keyClicks(profile->FrameWlProfPSK1->EdtPassphrase, QStringLiteral("My Pass Phrase"));
            Next(profile->FrameWlProfPSK1);
        }
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        QCOMPARE(profile->CurrentSubPage(), c);
        QCOMPARE(c->LblSSID->text(), ssid);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), picked);

        // The path has no extension; the saved file is read back with ".txt" added, as the one
        // filter offers.
        const QString path = b->Dir.filePath(QStringLiteral("summary"));
        // The dialog opens in the test's own folder.
        c->SaveFolder = b->Dir.path();
        QStringList filters;
        // The handler receives the file dialog; the test records its filters and chooses the path,
        // then expects exactly one dialog.
        DialogDriver<QFileDialog> driver([&](QFileDialog *d) {
            filters = d->nameFilters();
            ChooseFile(d, path);
        });
        QTest::mouseClick(c->BtnSave, Qt::LeftButton);
        QCOMPARE(driver.Seen, 1);
        QCOMPARE(filters, QStringList{"Text File(*.txt)"});
        QCOMPARE(ReadFile(path + QStringLiteral(".txt")), expected);
        QVERIFY(b->Boxes.Texts.isEmpty());
    }

    // A summary that is not kept says so: the message of the INI file, then
    // the file (or printer) and, for a file, the reason.
    void saveAndPrintFailures_data()
    {
        // target is the file chosen in the dialog or the printer's output file. message is the
        // expected start of the box text, because the system's reason after ": " may vary.
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("target"); // "full.txt": a link to a full disk
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        const QString notSaved = QStringLiteral("Unable to save the settings file.\n\n");
        const QString notPrinted = QStringLiteral("Unable to print the settings.");
        QTest::newRow("save, cannot create") // a folder nobody may create files in
            << false << "/proc/summary.txt" << QByteArray() << notSaved + "/proc/summary.txt: ";
        // %1 is filled in with the link's path once the link exists.
        QTest::newRow("save, disk full") << false << "full.txt" << QByteArray() << notSaved + "%1: No space left on device";
        QTest::newRow("save, text from the INI file")
            << false << "/proc/summary.txt" << QByteArray("[Message]\nER_FILE_Save=Nicht gespeichert.\n")
            << "Nicht gespeichert.\n\n/proc/summary.txt: ";
        // An empty output file name stands for no printer being there, and the message then names
        // no file.
        QTest::newRow("print, no printer") << true << "" << QByteArray() << notPrinted;
        QTest::newRow("print, file cannot be written")
            << true << "/proc/summary.pdf" << QByteArray() << notPrinted + "\n\n/proc/summary.pdf";
        QTest::newRow("print, text from the INI file")
            << true << "/proc/summary.pdf" << QByteArray("[Message]\nER_Print=Kein Druck.\n")
            << "Kein Druck.\n\n/proc/summary.pdf";
    }
    void saveAndPrintFailures()
    {
        QFETCH(bool, print);
        QFETCH(QString, target);
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        if (!ini.isEmpty())
            b->Configure(ini);
        ToSecurity(QStringLiteral("lost-net"), 0);
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        QCOMPARE(profile->CurrentSubPage(), c);
        // Writing to /dev/full fails with "No space left on device", so the link makes the save
        // fail only when it writes.
        if (target == QStringLiteral("full.txt")) {
            target = b->Dir.filePath(target);
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), target));
            message = message.arg(target);
        }
        if (print) {
            c->Printer().setOutputFormat(QPrinter::PdfFormat);
            c->Printer().setOutputFileName(target);
            // Confirmed as the user left it; the printer fails only when the
            // page starts to print.
            DialogDriver<QPrintDialog> driver([](QPrintDialog *d) { d->QDialog::done(QDialog::Accepted); });
            QTest::mouseClick(c->BtnPrint, Qt::LeftButton);
            QCOMPARE(driver.Seen, 1);
        } else {
            c->SaveFolder = b->Dir.path();
            DialogDriver<QFileDialog> driver([&](QFileDialog *d) { ChooseFile(d, target); });
            QTest::mouseClick(c->BtnSave, Qt::LeftButton);
            QCOMPARE(driver.Seen, 1);
        }
        // Waits until a box has appeared and then expects exactly one.
        QTRY_COMPARE(b->Boxes.Texts.size(), 1);
        QVERIFY2(b->Boxes.Texts.constFirst().startsWith(message), qPrintable(b->Boxes.Texts.constFirst()));
        // The caption is the wizard's message title, whatever the INI set it to.
        QCOMPARE(b->Boxes.Captions, QStringList{g_Var.MsgTitle});
        QCOMPARE(profile->CurrentSubPage(), c);
    }

    // Print puts the same lines on one page; read back from a PDF.
    void print()
    {
        // The unit had WPA-PSK: the print says what None replaces.
        g_Var.DeviceMode = DEVICE_AP;
        // The unit has WPA-PSK and None is chosen, so the printout must carry the "(now: WPA-PSK)"
        // wording.
        g_Var.CurWlConfig.WL_SECURITY_MODE = 2;
        ToSecurity(QStringLiteral("printed-net"), 0);
        TFrameWlProfConfirm *c = profile->FrameWlProfConfirm1;
        const QString pdf = b->Dir.filePath(QStringLiteral("summary.pdf"));
        c->Printer().setOutputFormat(QPrinter::PdfFormat);
        c->Printer().setOutputFileName(pdf);
        DialogDriver<QPrintDialog> driver([](QPrintDialog *d) { d->accept(); });
        QTest::mouseClick(c->BtnPrint, Qt::LeftButton);
        QCOMPARE(driver.Seen, 1);
        QProcess text;
        // "-layout" keeps the line order as placed and "-" writes the text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.waitForFinished(20000), "pdftotext (poppler-utils) is needed");
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("Network Settings")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("IP Address: 0.0.0.0")));
        QVERIFY(out.contains(QStringLiteral("SSID printed-net")));
        QVERIFY(out.contains(QStringLiteral("Security Mode: None (now: WPA-PSK)")));
        // The wireless block must come after the network block's last line.
        QVERIFY(out.indexOf(QStringLiteral("Wireless Settings")) > out.indexOf(QStringLiteral("Gateway:")));
        // pdftotext ends each page with a form feed, so one form feed means one page.
        QCOMPARE(out.count(QLatin1Char('\f')), 1); // one page
        // Cancelled: nothing printed.
        QFile::remove(pdf);
        // The earlier file is removed first, so its absence after the cancel shows that nothing
        // was written.
        DialogDriver<QPrintDialog> cancel([](QPrintDialog *d) { d->reject(); });
        QTest::mouseClick(c->BtnPrint, Qt::LeftButton);
        QVERIFY(!QFile::exists(pdf));
    }

    // setting lists the unit's answers to the set request in turn. readBack -1 means the unit
    // reads back the mode the settings were for. A bridge sends the station set request (T) and an
    // access point the plain one (S).
    void apply_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QList<int>>("setting");
        QTest::addColumn<bool>("readBackLost");
        QTest::addColumn<bool>("nonWorking");
        QTest::addColumn<QList<std::uint8_t>>("opcodes");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("readBack"); // the mode the unit reads back
        const std::uint8_t L = OP_LOGIN, O = OP_LOGOUT, S = OP_SET_CONFIG, T = OP_STATION_SET_CONFIG,
                           G = OP_GET_CONFIG;
        using Q = QList<std::uint8_t>;
        using A = QList<int>;
        const int ok = FakeUnit::AnswerOk, refuse = FakeUnit::AnswerRefuse, lose = FakeUnit::AnswerLose;
        QTest::newRow("ap accepted") << DEVICE_AP << true << A{ok} << false << false << Q{S, G} << true << -1;
        QTest::newRow("bridge accepted") << DEVICE_WBRIDGE << true << A{ok} << false << false << Q{T, G} << true << -1;
        QTest::newRow("logged out first") << DEVICE_AP << false << A{ok} << false << false << Q{L, S, G} << true << -1;
        // A lost answer while logged in is retried once: logout, login, set again, then the
        // read-back.
        QTest::newRow("lost once") << DEVICE_AP << true << A{lose, ok} << false << false << Q{S, O, L, S, G} << true << -1;
        QTest::newRow("lost twice") << DEVICE_AP << true << A{lose, lose} << false << false << Q{S, O, L, S}
                                    << false << -1;
        // When this apply did the login itself, a lost answer ends it with no retry.
        QTest::newRow("logged out, lost once") << DEVICE_AP << false << A{lose, ok} << false << false << Q{L, S}
                                               << false << -1;
        QTest::newRow("refused") << DEVICE_AP << true << A{refuse} << false << false << Q{S} << false << -1;
        // The set was taken but the read-back is lost, which counts as a failure.
        QTest::newRow("no read-back") << DEVICE_AP << true << A{ok} << true << false << Q{S, G} << false << -1;
        // A station profile sent to a unit that still is an access point.
        QTest::newRow("bridge, read back as access point")
            << DEVICE_WBRIDGE << true << A{ok} << false << false << Q{T, G} << false << int(DEVICE_AP);
        QTest::newRow("ap, read back as bridge")
            << DEVICE_AP << true << A{ok} << false << false << Q{S, G} << false << int(DEVICE_WBRIDGE);
        // The set is refused, yet the wizard moves to the final page after the error box.
        QTest::newRow("test mode goes on") << DEVICE_AP << true << A{refuse} << false << true << Q{S} << false << -1;
    }

    // Apply: the setting, one retry through a fresh login, the read-back in
    // the mode the settings were for; success leads on to the final page.
    void apply()
    {
        QFETCH(int, mode);
        QFETCH(bool, loggedIn);
        QFETCH(QList<int>, setting);
        QFETCH(bool, readBackLost);
        QFETCH(bool, nonWorking);
        QFETCH(QList<std::uint8_t>, opcodes);
        QFETCH(bool, succeeds);
        QFETCH(int, readBack);
        g_Var.DeviceMode = mode;
        // The mode the unit reports when read back.
        b->Unit->Mode = readBack < 0 ? mode : readBack;
        g_Var.NonWorking = nonWorking;
        // The walk to the summary comes before the login and the answers, so they shape only the
        // apply.
        ToSecurity(QStringLiteral("applied"), 0);
        if (loggedIn)
            b->LogIn();
        // The same script is given to both set opcodes; only the one for the device's mode is
        // sent.
        const FakeUnit::Script script = FakeUnit::InTurn(setting);
        b->Unit->Answers[OP_SET_CONFIG] = script;
        b->Unit->Answers[OP_STATION_SET_CONFIG] = script;
        if (readBackLost)
            b->Unit->Answers[OP_GET_CONFIG] = FakeUnit::Lose;
        Next(profile->FrameWlProfConfirm1);
        QCOMPARE(b->Unit->Opcodes(), opcodes);
        // The first request that is not a login must carry the settings, starting with the SSID
        // entry for "applied".
        const UnitRequest first = *std::find_if(b->Unit->Requests.begin(), b->Unit->Requests.end(),
                                                [](const UnitRequest &r) { return r.Opcode != OP_LOGIN; });
        QVERIFY(first.Payload.startsWith(TlvText(Tlv::WL_SSID, "applied")));
        if (succeeds) {
            QVERIFY(b->Boxes.Texts.isEmpty());
            QCOMPARE(b->Form->CurrentPage(), success);
            QVERIFY(b->Log.Lines().contains(mode == DEVICE_AP ? "DEVICE_AP" : "not DEVICE_AP"));
            return;
        }
        QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});
        // A failure keeps the container unless the wizard is in the mode that goes on regardless.
        QCOMPARE(b->Form->CurrentPage(), nonWorking ? success : static_cast<TFrameBase *>(profile));
    }

    // The progress window ends while the handler pauses before the
    // read-back: the handler sends nothing more for it.
    void windowGoneDuringPause()
    {
        ToSecurity(QStringLiteral("paused"), 0);
        b->LogIn();
        // 300 ms gives the window, closed 100 ms after the set request, time to end during the
        // pause.
        profile->FrameWlProfConfirm1->ReadBackPauseMs = 300;
        b->Unit->Answers[OP_SET_CONFIG] = [](const UnitRequest &r) {
            // Closes whatever modal dialog is active with result 2 while the handler waits.
            QTimer::singleShot(100, [] {
                if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    w->done(2);
            });
            return FakeUnit::Ok(r);
        };
        Next(profile->FrameWlProfConfirm1);
        // Waits past the 300 ms pause, so a read-back sent after it would show among the opcodes.
        QTest::qWait(400);
        QCOMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_SET_CONFIG});
        QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});
        QCOMPARE(b->Form->CurrentPage(), profile);
    }

    // Replies while no apply runs are dropped; the relay reaches the
    // current sub-page only.
    void strayReplies()
    {
        ToSecurity(QStringLiteral("x"), 0);
        // A reply and a timeout arrive while no apply runs; neither may move a page or send a
        // request.
        SendMessage(b->Form.get(), UM_UDP_REPLY, REQ_GET_CONFIG, 1);
        SendMessage(b->Form.get(), UM_UDP_TIMEOUT, REQ_WL_SETTING, 0);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), profile);
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfConfirm1);
        QVERIFY(b->Unit->Requests.isEmpty());
    }
};

// QTEST_MAIN builds the application object and runs every private slot, init and cleanup around
// each test.
QTEST_MAIN(TestWlProfile)
#include "tst_uframewlprofile.moc"
