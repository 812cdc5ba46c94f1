#include "e2ewalker.h"

#include "e2etapsocket.h"

#include "app/uformmain.h"
#include "app/uformprogress.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "pages/uframebase.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "protocol/uformudp.h"
#include "protocol/upacket.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewpsmethod.h"
#include "wireless/usurveylist.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString ConnectFailed = QStringLiteral("Unable to connect to the device.");
const QString LoginFailed = QStringLiteral("Unable to login the deivce.");

// Past the longest wait of the exchange in flight, a page has this long to
// come back: the pauses the pages take without a request (read-back pauses,
// restart pauses) and the emulator's own delays fit in it.
constexpr qint64 MarginMs = 3000;

// Buttons that move on, back or out, or start a search.
const QStringList NavButtons{QStringLiteral("BtnNext"),   QStringLiteral("BtnBack"),   QStringLiteral("BtnExit"),
                             QStringLiteral("BtnLogin"),  QStringLiteral("BtnCfg"),    QStringLiteral("BtnRefresh"),
                             QStringLiteral("BtnManual"), QStringLiteral("BtnWPS"),    QStringLiteral("BtnSelect"),
                             QStringLiteral("BtnCancel")};

// Faults a unit may carry: lost, late and doubled replies of each exchange,
// and events nobody asked for.
const QStringList FaultChoices{
    QStringLiteral("drop-first:1@site-survey"), QStringLiteral("delay:500@site-survey"),
    QStringLiteral("twice@site-survey"),        QStringLiteral("drop-all@site-survey"),
    QStringLiteral("drop-first:1@set-config"),  QStringLiteral("delay:1000@set-config"),
    QStringLiteral("twice@set-config"),         QStringLiteral("drop-first:1@login"),
    QStringLiteral("delay:300@login"),          QStringLiteral("twice@login"),
    QStringLiteral("drop-first:1@get-config"),  QStringLiteral("twice@get-config"),
    QStringLiteral("stray-event:end@get-config"), QStringLiteral("delay:400"),
    // Refuses the mode change (and an access point's settings), takes a
    // station profile all the same: what it reads back is not what was set.
    QStringLiteral("refuse@set-config"),
};

// The class name of the nearest page (or window) above a widget.
QString OwnerName(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const TFrameBase *>(w) || w->isWindow())
            return QString::fromLatin1(w->metaObject()->className());
    return {};
}

template <typename T> T *Above(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}

bool Usable(const QWidget *w)
{
    return w->isVisible() && w->isEnabled();
}

// A user reaches a control only when no modal window stands in front of it.
// A step chosen a moment earlier may run once a box has come up (queued just
// as a progress window closed, before the page's message opened): QTest's
// events would reach the control through the box, which no mouse can.
bool Reachable(const QWidget *w)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return Usable(w) && (!modal || w->window() == modal);
}

bool IsAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

CE2EWalker::CE2EWalker(quint32 seed, int steps) : m_seed(seed), m_maxSteps(steps), m_rng(seed)
{
    MakeLan();
}

CE2EWalker::~CE2EWalker()
{
    m_wizard.reset();
    m_unit.reset();
}

void CE2EWalker::MakeLan()
{
    const int count = 1 + m_rng.bounded(4);
    const int neighbour = count > 1 && m_rng.bounded(2) == 0 ? m_rng.bounded(count) : -1;
    static const QStringList names{QStringLiteral("QDX-210WA"), QStringLiteral("QDX-210WA"), QStringLiteral("Hall")};
    static const QStringList scripts{QStringLiteral("success"), QStringLiteral("success"), QStringLiteral("fail"),
                                     QStringLiteral("timeout"), QStringLiteral("idle")};
    // Names a unit may hear: plain ones, an empty one, Latin-1 and broken
    // UTF-8 bytes, a full 32-byte one.
    const QList<QByteArray> ssids{"cafe", "home", "office", "", "caf\xe9-net", "\xff\xfe\x80net",
                                  QByteArray(32, 'w'), "\xe7\xbd\x91\xe7\xbb\x9c"};
    QStringList lan;
    for (int i = 0; i < count; ++i) {
        TUnit u;
        u.Mac = QStringLiteral("02:50:43:00:00:%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        u.Name = names.at(m_rng.bounded(names.size()));
        u.Bridge = m_rng.bounded(3) != 0;
        u.Neighbour = i == neighbour;
        if (m_rng.bounded(5) < 2)
            u.Faults << FaultChoices.at(m_rng.bounded(FaultChoices.size()));
        u.WpsScript = scripts.at(m_rng.bounded(scripts.size()));
        const int entries = 2 + m_rng.bounded(4);
        for (int e = 0; e < entries; ++e) {
            TUnit::TEntry entry;
            entry.Ssid = ssids.at(m_rng.bounded(ssids.size()));
            entry.Bssid = QStringLiteral("00:1A:2B:%1:00:%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(e + 1, 2, 10,
                                                                                                      QLatin1Char('0'));
            entry.Wps = m_rng.bounded(2) == 0;
            u.Survey << entry;
        }
        QStringList survey;
        for (const TUnit::TEntry &e : std::as_const(u.Survey))
            survey << Hex(e.Ssid).remove(QLatin1Char(' ')) + (e.Wps ? QStringLiteral("+wps") : QString());
        lan << QStringLiteral("%1 \"%2\" %3%4 faults[%5] wps %6 survey[%7]")
                   .arg(u.Mac, u.Name, u.Bridge ? QStringLiteral("bridge") : QStringLiteral("ap"),
                        u.Neighbour ? QStringLiteral(" neighbour") : QString(), u.Faults.join(QLatin1Char(',')),
                        u.WpsScript, survey.join(QLatin1Char(',')));
        m_units << u;
    }
    m_lan = lan.join(QStringLiteral("; "));
}

QByteArray CE2EWalker::UnitConfig() const
{
    QJsonArray units;
    for (const TUnit &u : m_units) {
        QJsonArray survey;
        int signal = 90;
        for (const TUnit::TEntry &e : u.Survey) {
            survey.append(QJsonObject{{"ssidHex", QString::fromLatin1(e.Ssid.toHex())},
                                      {"bssid", e.Bssid},
                                      {"signal", signal},
                                      {"channel", 1 + signal % 11},
                                      {"encryption", e.Wps ? 3 : 0},
                                      {"authentication", e.Wps ? 3 : 0},
                                      {"wps", e.Wps}});
            signal -= 7;
        }
        QJsonObject o{{"mac", u.Mac},
                      {"name", u.Name},
                      {"mode", u.Bridge ? "bridge" : "ap"},
                      {"survey", survey},
                      {"applyDelayMs", 100},
                      {"refuseDelayMs", 0},
                      {"wpsScript", u.WpsScript},
                      {"faults", QJsonArray::fromStringList(u.Faults)}};
        if (u.Neighbour)
            o.insert(QStringLiteral("answersEveryLogin"), true);
        units.append(o);
    }
    return QJsonDocument(QJsonObject{{"units", units}}).toJson();
}

bool CE2EWalker::Run(QString *error)
{
    const QString config = m_dir.filePath(QStringLiteral("units.json"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write ") + config;
            return false;
        }
        f.write(UnitConfig());
    }
    m_unit = std::make_unique<CE2EUnit>(QStringList{QStringLiteral("--config"), config});
    if (!m_unit->Start(error))
        return false;

    // Each walk is a fresh start of the program: what an earlier walk of
    // this process left in the application state (a network picked, the
    // setup method, the mode) is gone, as it is for a user.
    g_Var.SelectedAP = SurveyEntry();
    g_Var.WlSetupMethod = 0;
    g_Var.DeviceMode = 0;
    g_Var.ResetWlConfig(g_Var.Profile);
    g_Var.ResetWlConfig(g_Var.CurWlConfig);
    m_wizard = std::make_unique<CE2EWizard>(
        QByteArray(), WaitScale, [this](const TAdapterInfo &adapter, const TAdapterAddress &address) {
            return std::make_unique<CE2ETapSocket>(adapter.Mac, address.Address, address.Mask, CLIENT_PORT,
                                                   adapter.Description,
                                                   [this](const std::uint8_t *data, int length) { OnSend(data, length); });
        });
    // Exit is answered No: the walk goes on. Every other box has OK only.
    m_wizard->Answerer().SetAnswer(QMessageBox::No);
    m_wizard->Answerer().Seen = [this](QMessageBox *box) { OnMessage(box); };
    m_clock.start();
    if (!m_wizard->Start()) {
        *error = QStringLiteral("the wizard showed no device list");
        return false;
    }

    m_wizard->Main().installEventFilter(this);
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    connect(&watch, &QTimer::timeout, this, &CE2EWalker::Watch);
    watch.start(5);
    m_acting = true;
    ScheduleAct();
    // A stuck page ends the walk by itself; this limit only catches a nested
    // loop that never returns. A step may take up to about 10 s (a WPS run
    // that goes to the page's time limit, 180 s at the walk's wait scale),
    // so the budget allows that for every step. The watch enforces it, also
    // inside nested loops.
    m_hardLimitAt = m_clock.elapsed() + m_maxSteps * 10000 + 60000;
    E2E::WaitFor([this] { return m_finished; }, m_maxSteps * 10000 + 90000);
    m_acting = false;

    // Idle: nothing pressed any more. Once every wait has run out the engine
    // holds no request.
    if (!m_aborted && m_wizard->Main().isVisible()) {
        TFormUDP &udp = m_wizard->Udp();
        QString why;
        E2E::WaitFor([&] { return Settled(&why) && udp.State == REQ_NONE && !udp.TimerWait.isActive(); }, 20000);
        if (udp.State != REQ_NONE)
            Found(QStringLiteral("no pending request once idle"),
                  QStringLiteral("the engine still holds request %1 (sent from %2), wait timer %3")
                      .arg(udp.State)
                      .arg(m_sendPageName, udp.TimerWait.isActive() ? QStringLiteral("running")
                                                                    : QStringLiteral("stopped")));
    }
    // Late settings arrive by now.
    E2E::WaitFor([] { return false; }, 300);
    watch.stop();
    ScanUnitOutput();

    m_wizard.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets())
        open << QString::fromLatin1(w->metaObject()->className()) + (w->isVisible() ? "" : " (hidden)");
    if (!open.isEmpty())
        Found(QStringLiteral("no window left open"), open.join(QStringLiteral(", ")));
    m_unit->Stop();
    m_unitOutput = m_unit->Output();
    return true;
}

void CE2EWalker::ScheduleAct()
{
    if (!m_acting)
        return;
    // Often at once (right after a click that started a request), mostly
    // at a user's pace, sometimes after a pause.
    const int roll = m_rng.bounded(10);
    const int delay = roll < 3 ? 0 : roll < 9 ? 20 + m_rng.bounded(300) : 300 + m_rng.bounded(1200);
    const int generation = ++m_actGeneration;
    QTimer::singleShot(delay, this, [this, generation] {
        if (generation == m_actGeneration)
            Act();
    });
}

void CE2EWalker::Finish()
{
    m_acting = false;
    m_finished = true;
}

void CE2EWalker::Abort()
{
    m_aborted = true;
    Finish();
}

void CE2EWalker::Note(const QString &line)
{
    m_trail << QStringLiteral("%1 ms: %2").arg(m_clock.elapsed()).arg(line);
}

void CE2EWalker::Found(const QString &invariant, const QString &detail)
{
    for (const TFinding &f : std::as_const(m_findings))
        if (f.Invariant == invariant)
            return;
    m_findings << TFinding{invariant, detail};
    Note(QStringLiteral("FOUND %1: %2").arg(invariant, detail));
}

const CE2EWalker::TUnit *CE2EWalker::UnitByMac(const QString &mac) const
{
    for (const TUnit &u : m_units)
        if (u.Mac.compare(mac, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

QString CE2EWalker::SelectedMac() const
{
    return FormatMAC(g_Var.SelectedDevice.Mac).toUpper();
}

// ---------------------------------------------------------------- acting

void CE2EWalker::Act()
{
    if (!m_acting)
        return;
    if (!m_wizard->Main().isVisible()) {
        Note(QStringLiteral("the wizard closed"));
        Finish();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (qobject_cast<QMessageBox *>(modal) || qobject_cast<TFormProgress *>(modal)) {
        // Nothing a user can press: the box is answered, the progress window waits.
        ScheduleAct();
        return;
    }
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        ChooseSaveFile(dialog);
        ScheduleAct();
        return;
    }
    CheckSave();
    if (m_steps >= m_maxSteps) {
        // The walk's own loop waits outside every window: a dialog left open
        // (the WPS survey window) would hold it, so the last step closes it.
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
            ScheduleAct();
            return;
        }
        Finish();
        return;
    }
    QWidget *root = modal ? modal : static_cast<QWidget *>(m_wizard->Current());
    if (!root) {
        ScheduleAct();
        return;
    }

    struct TChoice
    {
        int Weight;
        std::function<void()> Do;
    };
    QList<TChoice> choices;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        const QString name = b->objectName();
        // Print needs a printer; Back from the device list leaves the wizard
        // for the pages before it (licence, pictures), which are not walked.
        if (!Usable(b) || name == QLatin1String("BtnPrint")
            || (name == QLatin1String("BtnBack") && qobject_cast<TFrameDevList *>(root)))
            continue;
        // Forward most of the time, so that walks reach the far pages.
        if (name == QLatin1String("BtnExit") && m_rng.bounded(3) != 0)
            continue;
        const int weight = name == QLatin1String("BtnExit") || name == QLatin1String("BtnCancel") ? 1
                           : name == QLatin1String("BtnBack")                                   ? 3
                           : NavButtons.contains(name) || name == QLatin1String("BtnSave")      ? 6
                                                                                                : 2;
        QPointer<QAbstractButton> p(b);
        QPointer<QWidget> window(b->window());
        const QPoint at = b->mapTo(b->window(), b->rect().center());
        choices << TChoice{weight, [this, p, window, at] {
                               // A click lands on whatever is at that spot by now: a
                               // second quick click may hit the next page's button.
                               if (p && Reachable(p))
                                   Press(p);
                               else if (auto *there = window ? Above<QAbstractButton>(window->childAt(at)) : nullptr;
                                        there && Reachable(there))
                                   Press(there);
                           }};
    }
    for (QTreeWidget *t : root->findChildren<QTreeWidget *>()) {
        if (!Usable(t) || t->topLevelItemCount() == 0)
            continue;
        QPointer<QTreeWidget> p(t);
        choices << TChoice{5, [this, p] {
                               if (p && Reachable(p))
                                   PickRow(p);
                           }};
    }
    for (QLineEdit *e : root->findChildren<QLineEdit *>()) {
        if (!Usable(e) || e->isReadOnly() || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        QPointer<QLineEdit> p(e);
        choices << TChoice{3, [this, p] {
                               if (p && Reachable(p))
                                   Type(p);
                           }};
    }
    for (QComboBox *c : root->findChildren<QComboBox *>()) {
        if (!Usable(c) || c->count() < 2)
            continue;
        QPointer<QComboBox> p(c);
        const int index = m_rng.bounded(c->count());
        choices << TChoice{2, [this, p, index] {
                               if (!p || !Reachable(p))
                                   return;
                               Note(QStringLiteral("%1: pick \"%2\"").arg(OwnerName(p), p->itemText(index)));
                               p->setCurrentIndex(index);
                           }};
    }
    // Often the step a user on the way forward takes: fill an empty box,
    // pick a row where none is picked, then Next (or Login, Configure,
    // Select). Left to chance alone, walks seldom reach the last pages.
    if (m_rng.bounded(100) < 45) {
        std::function<void()> forward;
        for (QLineEdit *e : root->findChildren<QLineEdit *>())
            if (!forward && Usable(e) && !e->isReadOnly() && e->text().isEmpty()
                && !qobject_cast<QComboBox *>(e->parentWidget())) {
                QPointer<QLineEdit> p(e);
                forward = [this, p] {
                    if (p && Reachable(p))
                        Type(p);
                };
            }
        for (QTreeWidget *t : root->findChildren<QTreeWidget *>())
            if (!forward && Usable(t) && t->topLevelItemCount() > 0 && t->selectedItems().isEmpty()) {
                QPointer<QTreeWidget> p(t);
                forward = [this, p] {
                    if (p && Reachable(p))
                        PickRow(p);
                };
            }
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            static const QStringList onward{QStringLiteral("BtnNext"), QStringLiteral("BtnLogin"),
                                            QStringLiteral("BtnCfg"), QStringLiteral("BtnSelect")};
            if (!forward && Usable(b) && onward.contains(b->objectName())) {
                QPointer<QAbstractButton> p(b);
                forward = [this, p] {
                    if (p && Reachable(p))
                        Press(p);
                };
            }
        }
        if (forward)
            choices = {TChoice{1, forward}};
    }
    if (choices.isEmpty()) {
        ScheduleAct();
        return;
    }
    int total = 0;
    for (const TChoice &c : std::as_const(choices))
        total += c.Weight;
    int roll = m_rng.bounded(total);
    const TChoice *chosen = &choices.first();
    for (const TChoice &c : std::as_const(choices)) {
        if (roll < c.Weight) {
            chosen = &c;
            break;
        }
        roll -= c.Weight;
    }
    ++m_steps;
    // The step runs from the event loop, not from this timer: a modal
    // window it opens must not hold the walk's clock.
    QMetaObject::invokeMethod(this, chosen->Do, Qt::QueuedConnection);
    ScheduleAct();
}

void CE2EWalker::Press(QAbstractButton *button)
{
    const QString name = button->objectName();
    Note(QStringLiteral("%1: press %2 \"%3\"").arg(OwnerName(button), name, button->text()));
    if (auto *confirm = Above<TFrameWlProfConfirm>(button)) {
        if (name == QLatin1String("BtnNext")) {
            TApply a;
            a.Mac = SelectedMac();
            a.Bridge = g_Var.DeviceMode == DEVICE_WBRIDGE;
            a.SsidShown = confirm->LblSSID->text();
            for (const auto &[caption, value] : {std::pair{confirm->LbInfo1, confirm->LblInfo1},
                                                 std::pair{confirm->LbInfo2, confirm->LblInfo2},
                                                 std::pair{confirm->LbInfo3, static_cast<QLabel *>(confirm->LblInfo3)}})
                if (caption->text().startsWith(QLatin1String("Key")))
                    a.KeyShown = value->text();
            // A network picked from the survey and left as it was: the unit
            // must join it by the very bytes it heard.
            const TUnit *unit = UnitByMac(a.Mac);
            const QString bssid = FormatMAC(g_Var.SelectedAP.Bssid);
            if (a.Bridge && g_Var.WlSetupMethod == 1 && !m_ssidTyped && unit)
                for (const TUnit::TEntry &e : unit->Survey)
                    if (e.Bssid.compare(bssid, Qt::CaseInsensitive) == 0 && !e.Ssid.isEmpty())
                        a.Ssid = e.Ssid;
            if (!a.Ssid && IsAscii(a.SsidShown))
                a.Ssid = a.SsidShown.toLatin1();
            m_apply = a;
        } else if (name == QLatin1String("BtnSave")) {
            TSave s;
            // Sometimes the chosen name is taken by a folder: the save cannot work.
            const bool blocked = m_rng.bounded(4) == 0;
            s.Path = m_dir.filePath(QStringLiteral("%1-%2.txt").arg(blocked ? "blocked" : "summary").arg(++m_saves));
            if (blocked)
                QDir().mkpath(s.Path);
            confirm->SaveFolder = m_dir.path();
            s.Page = confirm;
            s.Summary = confirm->SummaryText();
            s.MessagesBefore = m_wizard->Messages().size();
            m_save = s;
        }
    }
    if (Above<TFrameSiteSurvey>(button) && (name == QLatin1String("BtnNext") || name == QLatin1String("BtnWPS")))
        m_ssidTyped = false;
    if (qobject_cast<QRadioButton *>(button) || qobject_cast<QCheckBox *>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

void CE2EWalker::PickRow(QTreeWidget *tree)
{
    QTreeWidgetItem *item = tree->topLevelItem(m_rng.bounded(tree->topLevelItemCount()));
    tree->scrollToItem(item);
    QStringList cells;
    for (int c = 0; c < tree->columnCount(); ++c)
        cells << item->text(c);
    Note(QStringLiteral("%1: row \"%2\"").arg(OwnerName(tree), cells.join(QLatin1Char('|'))));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

QString CE2EWalker::TextFor(QLineEdit *edit)
{
    const auto pick = [this](const QStringList &list) { return list.at(m_rng.bounded(list.size())); };
    const QString owner = OwnerName(edit);
    if (owner == QLatin1String("TFramePassword"))
        return m_rng.bounded(8) ? QStringLiteral("kolma")
                                : pick({QStringLiteral("wrong"), QStringLiteral("kolmä"), QString()});
    if (owner == QLatin1String("TFrameWlProfSSID")
        || (owner == QLatin1String("TFrameWPSMethod") && edit == Above<TFrameWPSMethod>(edit)->EdtSSID)) {
        m_ssidTyped = true;
        return pick({QStringLiteral("walk-net"), QStringLiteral("home"), QStringLiteral("café"),
                     QStringLiteral("网络"), QString(), QString(32, QLatin1Char('x')), QStringLiteral("a b")});
    }
    if (owner == QLatin1String("TFrameWlProfWEP"))
        return pick({QStringLiteral("0a1b2c3d4e"), QStringLiteral("abcde"), QStringLiteral("abcdé"),
                     QStringLiteral("0123456789abcdef0123456789"), QStringLiteral("thirteen-char"),
                     QStringLiteral("ünf13-chars!!")});
    if (owner == QLatin1String("TFrameWlProfPSK"))
        return pick({QStringLiteral("walk pass phrase"), QStringLiteral("pässwort-lang"), QStringLiteral("12345678"),
                     QStringLiteral("short"), QStringLiteral("密码密码密码密码")});
    if (owner == QLatin1String("TFrameWPSMethod"))
        return pick({QStringLiteral("12345670"), QStringLiteral("1234"), QStringLiteral("abcd")});
    return pick({QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("1"), QStringLiteral("20"),
                 QStringLiteral("254"), QStringLiteral("10")});
}

void CE2EWalker::Type(QLineEdit *edit)
{
    const QString text = TextFor(edit);
    Note(QStringLiteral("%1: type \"%2\"").arg(OwnerName(edit), text));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void CE2EWalker::ChooseSaveFile(QFileDialog *dialog)
{
    if (!m_save || m_save->Chosen) {
        dialog->reject();
        return;
    }
    m_save->Chosen = true;
    const QFileInfo file(m_save->Path);
    dialog->setDirectory(file.absolutePath());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // The folder listing runs in a thread and may rewrite the name box meanwhile.
    for (int i = 0; name && i < 300; ++i) {
        QTest::qWait(10);
        name->setText(file.fileName());
        const QStringList chosen = dialog->selectedFiles();
        if (!chosen.isEmpty() && chosen.constFirst() == m_save->Path) {
            Note(QStringLiteral("save as %1").arg(file.fileName()));
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            return;
        }
    }
    Note(QStringLiteral("save dialog cancelled: it never took the name"));
    m_save.reset();
    static_cast<QDialog *>(dialog)->done(QDialog::Rejected);
}

void CE2EWalker::CheckSave()
{
    if (!m_save || !m_save->Chosen)
        return;
    const TSave s = *m_save;
    m_save.reset();
    QFile f(s.Path);
    const QFileInfo info(s.Path);
    if (info.isFile() && f.open(QIODevice::ReadOnly)) {
        const QByteArray saved = f.readAll();
        if (saved != s.Summary)
            Found(QStringLiteral("the saved summary is what the page shows"),
                  QStringLiteral("%1 holds %2, the page says %3").arg(s.Path, Hex(saved), Hex(s.Summary)));
        return;
    }
    if (m_wizard->Messages().size() == s.MessagesBefore)
        Found(QStringLiteral("a failed save is reported"),
              QStringLiteral("nothing was written to %1 (%2) and no message said so")
                  .arg(s.Path, info.isDir() ? QStringLiteral("a folder") : QStringLiteral("missing")));
}

// ---------------------------------------------------------------- watching

void CE2EWalker::Watch()
{
    if (m_inWatch || !m_wizard)
        return;
    m_inWatch = true;
    const qint64 now = m_clock.elapsed();
    TFrameBase *page = m_wizard->Current();
    if (page != m_page) {
        const bool success = page && qstrcmp(page->metaObject()->className(), "TFrameSuccess") == 0;
        Note(QStringLiteral("page %1").arg(page ? QString::fromLatin1(page->metaObject()->className()) : "none"));
        m_page = page;
        if (success) {
            CheckApplied();
            // The unit prints before it replies; its printout may reach us a little later.
            m_successCheckAt = now + 500;
        }
        else if (page && qstrcmp(page->metaObject()->className(), "TFrameWlProfile") != 0)
            m_apply.reset();
    }
    if (page && !qobject_cast<TFrameDevList *>(page) && m_wizard->Main().isVisible())
        m_selected.insert(SelectedMac());
    if (!m_aborted && now > m_hardLimitAt) {
        Found(QStringLiteral("the walk ends"),
              QStringLiteral("still running after %1 s on %2").arg(now / 1000).arg(m_page ? QString::fromLatin1(m_page->metaObject()->className()) : QStringLiteral("no page")));
        Abort();
    }
    if (m_aborted) {
        // Unwind whatever modal loop holds the walk, so that it can end.
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
        m_inWatch = false;
        return;
    }
    if (m_acting) {
        CheckStuck(now);
        CheckPending(now);
    }
    CheckSurveyRows();
    if (now - m_lastScan >= 100) {
        m_lastScan = now;
        ScanUnitOutput();
    }
    if (m_successCheckAt >= 0 && now >= m_successCheckAt) {
        m_successCheckAt = -1;
        CheckSuccess();
    }
    m_inWatch = false;
}

TFrameBase *CE2EWalker::SubPage() const
{
    auto *profile = qobject_cast<TFrameWlProfile *>(m_wizard->Current());
    return profile ? profile->CurrentSubPage() : nullptr;
}

// Back and Next always lead somewhere: to another page (or sub-page), to a
// message that says why not, or into a window that works on it. Exit is no
// way on: a page that only Exit leaves is a dead end.
bool CE2EWalker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == TMessageEvent::EventType() && m_acting) {
        const auto *m = static_cast<const TMessageEvent *>(event);
        if (m->Msg == UM_NAVIGATE && (m->WParam == NAV_NEXT || m->WParam == NAV_BACK) && m_wizard->Current()) {
            // Looked at once the request has been handled (or has opened a
            // window of its own); of two handled in a row, the later counts.
            const bool queued = m_navigation.has_value();
            m_navigation = TNavigation{m->WParam, m_wizard->Current(), SubPage(), m_wizard->Messages().size()};
            if (!queued)
                QTimer::singleShot(0, this, &CE2EWalker::CheckNavigation);
        }
    }
    return QObject::eventFilter(watched, event);
}

void CE2EWalker::CheckNavigation()
{
    if (!m_navigation || !m_wizard)
        return;
    const TNavigation n = *m_navigation;
    m_navigation.reset();
    if (!n.Page || !m_wizard->Main().isVisible() || QApplication::activeModalWidget()
        || m_wizard->Current() != n.Page || SubPage() != n.SubPage || m_wizard->Messages().size() != n.Messages)
        return;
    const QString where = QString::fromLatin1(n.Page->metaObject()->className())
                          + (n.SubPage ? QStringLiteral(" / ") + QString::fromLatin1(n.SubPage->metaObject()->className())
                                       : QString());
    Found(QStringLiteral("Back and Next lead on"),
          QStringLiteral("%1 on %2 left the wizard where it was, with nothing said (device mode %3, setup method %4)")
              .arg(n.Kind == NAV_NEXT ? QStringLiteral("Next") : QStringLiteral("Back"), where)
              .arg(g_Var.DeviceMode)
              .arg(g_Var.WlSetupMethod));
}

bool CE2EWalker::Settled(QString *why) const
{
    QWidget *modal = QApplication::activeModalWidget();
    if (qobject_cast<TFormProgress *>(modal)) {
        *why = QStringLiteral("the progress window is open");
        return false;
    }
    // A message or a file dialog is in front: the user has something to answer.
    if (qobject_cast<QMessageBox *>(modal) || qobject_cast<QFileDialog *>(modal))
        return true;
    QWidget *root = modal ? modal : static_cast<QWidget *>(m_wizard->Current());
    if (!root) {
        *why = QStringLiteral("no page");
        return false;
    }
    bool nav = false;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!NavButtons.contains(b->objectName()) || !b->isVisible())
            continue;
        // A search disabled its Refresh button; it has to come back.
        if (b->objectName() == QLatin1String("BtnRefresh") && !b->isEnabled()) {
            *why = QStringLiteral("%1 is still searching (Refresh disabled)").arg(OwnerName(b));
            return false;
        }
        nav = nav || b->isEnabled();
    }
    if (!nav)
        *why = QStringLiteral("%1 has no button enabled that moves on or back")
                   .arg(QString::fromLatin1(root->metaObject()->className()));
    return nav;
}

void CE2EWalker::CheckStuck(qint64 now)
{
    QString why;
    if (Settled(&why)) {
        m_unsettledSince = -1;
        return;
    }
    if (m_unsettledSince < 0) {
        m_unsettledSince = now;
        m_deadline = now + MarginMs;
    }
    // The longest wait in flight: the engine's, and the page's own timers.
    const TFormUDP &udp = m_wizard->Udp();
    if (udp.TimerWait.isActive())
        m_deadline = std::max(m_deadline, now + udp.TimerWait.remainingTime() + MarginMs);
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *w : {static_cast<QWidget *>(m_wizard->Current()), modal})
        if (w)
            for (QTimer *t : w->findChildren<QTimer *>())
                // A repeating tick is no wait; a time limit is.
                if (t->isActive() && (t->isSingleShot() || t->interval() >= 1000))
                    m_deadline = std::max(m_deadline, now + t->remainingTime() + MarginMs);
    if (now > m_deadline) {
        Found(QStringLiteral("no page is stuck"),
              QStringLiteral("%1, for %2 ms with no request in flight (engine request %3, last sent from %4)")
                  .arg(why)
                  .arg(now - m_unsettledSince)
                  .arg(udp.State)
                  .arg(m_sendPageName));
        Abort();
    }
}

void CE2EWalker::CheckPending(qint64 now)
{
    const TFormUDP &udp = m_wizard->Udp();
    if (udp.State == REQ_NONE || udp.TimerWait.isActive()) {
        m_pendingSince = -1;
        return;
    }
    if (m_pendingSince < 0)
        m_pendingSince = now;
    if (now - m_pendingSince > 1000)
        Found(QStringLiteral("no pending request once idle"),
              QStringLiteral("request %1 (sent from %2) pending with no wait running").arg(udp.State).arg(m_sendPageName));
}

void CE2EWalker::CheckSurveyRows()
{
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *root = modal && !qobject_cast<QMessageBox *>(modal) ? modal : static_cast<QWidget *>(m_wizard->Current());
    if (!root)
        return;
    qsizetype most = 0;
    for (const TUnit &u : std::as_const(m_units))
        most = std::max(most, u.Survey.size());
    for (TSurveyListView *list : root->findChildren<TSurveyListView *>()) {
        QSet<QString> seen;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            auto *row = static_cast<TSurveyItem *>(list->topLevelItem(i));
            const QString bssid = FormatMAC(row->Entry.Bssid);
            if (seen.contains(bssid) || list->topLevelItemCount() > most) {
                Found(QStringLiteral("each surveyed network is listed once"),
                      QStringLiteral("%1 rows on %2, %3 twice; the unit hears %4")
                          .arg(list->topLevelItemCount())
                          .arg(OwnerName(list), bssid)
                          .arg(most));
                return;
            }
            seen.insert(bssid);
        }
    }
}

void CE2EWalker::ScanUnitOutput()
{
    if (!m_unit)
        return;
    const QString out = m_unit->Output();
    if (out.size() <= m_outputSeen)
        return;
    const QString fresh = out.mid(m_outputSeen);
    const qsizetype end = fresh.lastIndexOf(QLatin1Char('\n'));
    if (end < 0)
        return;
    m_outputSeen += end + 1;
    static const QRegularExpression setting(
        QStringLiteral(R"(\[([0-9A-F:]{17})\] (wireless settings "|station profile "|IP settings |operating mode |)"
                       R"(WPS (push button|PIN) started|joined "))"));
    static const QRegularExpression refused(QStringLiteral(R"(\[([0-9A-F:]{17})\] setting refused: (.*))"));
    static const QRegularExpression foreignLogin(
        QStringLiteral(R"(\[([0-9A-F:]{17})\] login for [0-9A-F:]{17} answered all the same)"));
    for (const QString &line : fresh.left(end).split(QLatin1Char('\n'))) {
        // A unit that opens a session for a login that named another unit
        // takes every later request of ours as its own: after the login the
        // requests are broadcasts that name no unit, so no client can keep
        // it out. The wizard drops its replies; what it applies is not
        // counted against the wizard.
        if (const auto f = foreignLogin.match(line); f.hasMatch())
            m_foreignSessions.insert(f.captured(1));
        const auto m = setting.match(line);
        if (m.hasMatch() && m_selected.contains(m.captured(1)) && !m.captured(2).startsWith(QLatin1String("IP "))
            && !m.captured(2).startsWith(QLatin1String("operating")))
            ++m_accepted;
        if (m.hasMatch() && !m_selected.contains(m.captured(1)) && !m_foreignSessions.contains(m.captured(1)))
            Found(QStringLiteral("a unit not selected receives no setting"),
                  QStringLiteral("%1 (selected: %2)").arg(line.trimmed(), QStringList(m_selected.values()).join(',')));
        // What the pages let through to the unit, a unit without faults takes.
        if (const auto m = refused.match(line); m.hasMatch() && m_selected.contains(m.captured(1))) {
            const TUnit *u = UnitByMac(m.captured(1));
            const QString reason = m.captured(2);
            if (u && u->Faults.isEmpty()
                && (reason.contains(QLatin1String("SSID")) || reason.contains(QLatin1String("WEP"))
                    || reason.contains(QLatin1String("WPA"))))
                Found(QStringLiteral("the selected unit accepts what the wizard confirmed"), line.trimmed());
        }
    }
}

void CE2EWalker::CheckSuccess()
{
    ScanUnitOutput();
    if (m_accepted == 0)
        Found(QStringLiteral("the success page follows a setting the unit took"),
              QStringLiteral("the success page came up, but %1 took no setting since the walk began or the "
                             "success page was last shown").arg(SelectedMac()));
    m_accepted = 0;
}

void CE2EWalker::CheckApplied()
{
    if (!m_apply)
        return;
    const TApply a = *m_apply;
    m_apply.reset();
    const QJsonObject state = m_unit->State(a.Mac);
    const QJsonObject held = state.value(a.Bridge ? QLatin1String("station") : QLatin1String("wireless")).toObject();
    // The state file names the bytes as text when they are UTF-8, as hex
    // otherwise.
    const QByteArray ssid = held.contains(QLatin1String("ssidHex"))
                                ? QByteArray::fromHex(held.value(QLatin1String("ssidHex")).toString().toLatin1())
                                : held.value(QLatin1String("ssid")).toString().toUtf8();
    if (a.Ssid && ssid != *a.Ssid)
        Found(QStringLiteral("the unit holds what the summary says"),
              QStringLiteral("%1 holds SSID %2, expected %3 (the summary shows \"%4\")")
                  .arg(a.Mac, Hex(ssid), Hex(*a.Ssid), a.SsidShown));
    // The settings were meant for the mode the page showed; a unit in the
    // other mode has not taken them as meant, and the run must say so.
    const QString mode = state.value(QLatin1String("mode")).toString();
    if (!mode.isEmpty() && mode != (a.Bridge ? QLatin1String("bridge") : QLatin1String("ap")))
        Found(QStringLiteral("a run that reads back another mode does not succeed"),
              QStringLiteral("%1 is in %2 mode, the %3 settings sent to it ended on the success page")
                  .arg(a.Mac, mode, a.Bridge ? QStringLiteral("bridge's") : QStringLiteral("access point's")));
    const int security = held.value(QLatin1String("security")).toInt();
    const QString key = security == 1   ? held.value(QLatin1String("wepKey")).toString()
                        : security == 2 ? held.value(QLatin1String("wpaPassphrase")).toString()
                                        : QString();
    if (!a.KeyShown.isEmpty() && IsAscii(a.KeyShown) && key != a.KeyShown)
        Found(QStringLiteral("the unit holds what the summary says"),
              QStringLiteral("%1 holds key \"%2\", the summary shows \"%3\"").arg(a.Mac, key, a.KeyShown));
}

void CE2EWalker::OnSend(const std::uint8_t * /*data*/, int length)
{
    if (length <= static_cast<int>(HDR_OPCODE) || !m_wizard)
        return;
    m_sendPage = m_wizard->Current();
    m_sendPageName = m_sendPage ? QString::fromLatin1(m_sendPage->metaObject()->className()) : QStringLiteral("none");
    m_sendCode = m_wizard->Udp().State;
}

void CE2EWalker::OnMessage(QMessageBox *box)
{
    const QString text = box->text();
    TFrameBase *page = m_wizard ? m_wizard->Current() : nullptr;
    const QString pageName = page ? QString::fromLatin1(page->metaObject()->className()) : QStringLiteral("none");
    Note(QStringLiteral("message on %1: \"%2\"").arg(pageName, text));
    // A failure belongs to the page whose request failed.
    if ((text == ConnectFailed || text == LoginFailed) && m_sendPage != page)
        Found(QStringLiteral("a failure is shown by the page that asked"),
              QStringLiteral("\"%1\" on %2; the request in flight (%3) was sent from %4")
                  .arg(text, pageName)
                  .arg(m_sendCode)
                  .arg(m_sendPageName));
}
