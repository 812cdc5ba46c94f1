#pragma once

// The wizard window on a stand-in unit: the engine runs on fake sockets, and
// a scripted unit answers each request a moment later, as over a network,
// so modal progress windows and waits run as they do for real.

#include "../guitest.h"
#include "../support/fakeudp.h"
#include "../support/logcapture.h"
#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "protocol/uformudpinstance.h"
#include "pages/uframebase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

struct UnitRequest
{
    std::uint8_t Opcode;
    QByteArray Payload; // deciphered
};

class FakeUnit : public QObject
{
public:
    // An answer: the reply payload, or nothing (the request is lost: the
    // engine's wait ends at once instead of after its full time).
    using Script = std::function<std::optional<QByteArray>(const UnitRequest &)>;

    FakeUnit(FakeWire &wire, TFormUDP &engine) : m_wire(wire), m_engine(engine)
    {
        connect(&m_timer, &QTimer::timeout, this, &FakeUnit::Serve);
        m_timer.start(2);
    }

    // Replies to the requests seen so far.
    void Serve()
    {
        while (m_seen < m_wire.Sent.size()) {
            const FakeDatagram d = m_wire.Sent.at(m_seen++);
            if (d.Interface != FakeInterface(m_engine, 0)->Socket())
                continue;
            UnitRequest r{static_cast<std::uint8_t>(d.Bytes.at(HDR_OPCODE)), RequestPlainPayload(d.Bytes, Key())};
            Requests.append(r);
            if (r.Opcode == OP_LOGOUT)
                continue; // sent without a wait; nobody listens for the answer
            std::optional<QByteArray> answer;
            const auto it = Answers.find(r.Opcode);
            if (it != Answers.end())
                answer = it->second(r);
            else
                answer = DefaultAnswer(r);
            if (answer)
                Reply(r.Opcode, *answer);
            else if (m_engine.TimerWait.isActive())
                m_engine.TimerWait.start(1);
        }
    }

    void Reply(std::uint8_t opcode, const QByteArray &payload)
    {
        FakeInterface(m_engine, 0)->Deliver(UnitDatagram(kUnitA, opcode, payload, Key()));
    }

    // A WPS status event.
    void WpsStatus(int status)
    {
        QByteArray value(4, '\0');
        value[0] = static_cast<char>(status >> 24);
        value[1] = static_cast<char>(status >> 16);
        value[2] = static_cast<char>(status >> 8);
        value[3] = static_cast<char>(status);
        Reply(OP_EVENT, TlvText(Tlv::TLVTYPE_OTHER_WPS_STATUS, value));
    }

    QList<std::uint8_t> Opcodes() const
    {
        QList<std::uint8_t> out;
        for (const UnitRequest &r : Requests)
            out << r.Opcode;
        return out;
    }

    static std::optional<QByteArray> Ok(const UnitRequest &) { return Tlv1(Tlv::RESULT, 1); }
    static std::optional<QByteArray> Refuse(const UnitRequest &) { return Tlv1(Tlv::RESULT, 0); }
    static std::optional<QByteArray> Lose(const UnitRequest &) { return std::nullopt; }

    // Answers given in turn (then Ok): a table row's list of kinds.
    enum Kind { AnswerOk, AnswerRefuse, AnswerLose };
    static Script InTurn(const QList<int> &kinds)
    {
        auto left = std::make_shared<QList<int>>(kinds);
        return [left](const UnitRequest &r) {
            const int kind = left->isEmpty() ? AnswerOk : left->takeFirst();
            return kind == AnswerRefuse ? Refuse(r) : kind == AnswerLose ? Lose(r) : Ok(r);
        };
    }

    std::map<std::uint8_t, Script> Answers;
    QList<UnitRequest> Requests;
    int Mode = DEVICE_AP;
    QByteArray Ssid = "unit-ssid";
    QByteArray Survey; // site survey reply payload
    QByteArray Pin = "12345670";

private:
    static QByteArray Key() { return g_Var.Password.toUtf8(); }

    std::optional<QByteArray> DefaultAnswer(const UnitRequest &r)
    {
        switch (r.Opcode) {
        case OP_LOGIN:
        case OP_SET_CONFIG:
        case OP_STATION_SET_CONFIG:
            if (r.Opcode == OP_SET_CONFIG && r.Payload.size() == 3 && r.Payload.at(0) == Tlv::DEVICE_MODE)
                Mode = r.Payload.at(2);
            return Tlv1(Tlv::RESULT, 1);
        case OP_GET_CONFIG:
            return Tlv1(Tlv::DEVICE_MODE, static_cast<std::uint8_t>(Mode)) + TlvText(Tlv::WL_SSID, Ssid);
        case OP_SITE_SURVEY: return Survey;
        case OP_STATION_GET_CONFIG: return TlvText(Tlv::WL_WPS_PIN, Pin);
        default: return std::nullopt;
        }
    }

    FakeWire &m_wire;
    TFormUDP &m_engine;
    qsizetype m_seen = 0;
    QTimer m_timer;
};

// One 49-byte survey entry as the unit sends it.
inline QByteArray SurveyWireEntry(const QByteArray &ssid, int signal, int channel, int encryption, int authentication,
                                  bool flag0 = false, int flag47 = 0, bool wps = false, std::uint8_t lastBssid = 1)
{
    QByteArray e(static_cast<qsizetype>(SURVEY_ENTRY_SIZE), '\0');
    e[0] = flag0 ? 1 : 0;
    e.replace(1, static_cast<qsizetype>(ssid.size()), ssid);
    const char bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, static_cast<char>(lastBssid)};
    e.replace(33, 6, QByteArray(bssid, 6));
    e.replace(39, 3, QByteArray::number(signal).leftJustified(3, '\0'));
    e.replace(42, 3, QByteArray::number(channel).leftJustified(3, '\0'));
    e[45] = static_cast<char>(encryption);
    e[46] = static_cast<char>(authentication);
    e[47] = static_cast<char>(flag47);
    e[48] = wps ? 1 : 0;
    return e;
}

// The wizard window, the engine and the unit, with clean application state.
struct WizardBench
{
    QTemporaryDir Dir;
    LogCapture Log;
    FakeWire Wire;
    std::unique_ptr<TFormUDP> Engine;
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<FakeUnit> Unit;
    TMessageBoxAnswerer Boxes{QMessageBox::Ok};

    WizardBench()
    {
        g_Var.Password = QStringLiteral("secret");
        g_Var.NonWorking = false;
        g_Var.Ini.reset();
        g_Var.MsgTitle = QStringLiteral("Wizard");
        std::memcpy(g_Var.SelectedDevice.Mac, kUnitA, 6);
        ZeroRecord(g_Var.CurIPSettings);
        ZeroRecord(g_Var.NewIPSettings);
        ZeroRecord(g_Var.CurWlConfig);
        ZeroRecord(g_Var.Profile);
        g_Var.SelectedAP = SurveyEntry();
        g_Var.WlSetupMethod = 1;
        g_Var.IPSetupStep = 0;
        Engine = MakeFakeEngine(Wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
        Engine->SendDiscover(4000, true);
        Engine->TimerWait.stop();
        Engine->State = REQ_NONE;
        SetFormUDP(Engine.get());
        Form = std::make_unique<TFormMain>();
        SetMainWindow(Form.get());
        Unit = std::make_unique<FakeUnit>(Wire, *Engine);
        Wire.Sent.clear();
        Form->show();
        Settle();
        // Off the licence page (which keeps the wizard until accepted).
        Form->SwitchPage(nullptr, DIR_BACKWARD, 0);
    }
    ~WizardBench()
    {
        Unit.reset();
        Form.reset();
        SetMainWindow(nullptr);
        SetFormUDP(nullptr);
        Engine.reset();
    }

    // Loads an INI file beside a temporary program path.
    void Configure(const QByteArray &ini)
    {
        QFile f(Dir.filePath(QStringLiteral("swp-wizard.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();
        g_Var.LoadConfiguration(Dir.filePath(QStringLiteral("swp-wizard")));
        g_Var.Password = QStringLiteral("secret");
    }

    // Puts a plain page in a slot (a page of another part of the wizard).
    TFrameBase *Placeholder(TFormMain::TPage slot, const char *name)
    {
        auto *page = new TFrameBase;
        page->setObjectName(QString::fromLatin1(name));
        Form->SetPage(slot, page);
        return page;
    }

    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents();
    }

    void LogIn()
    {
        Engine->SendLogin(5000);
        QTRY_VERIFY(Engine->LoggedIn);
        Settle();
        Unit->Requests.clear();
    }

    template <typename Page>
    Page *Show(TFormMain::TPage slot, int direction = DIR_FORWARD)
    {
        auto *page = qobject_cast<Page *>(Form->Page(slot));
        Form->SwitchPage(page, direction, 0);
        Settle();
        return page;
    }
};
