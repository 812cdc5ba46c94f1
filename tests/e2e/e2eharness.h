#pragma once

// End-to-end harness: the wizard as swp-wizard composes it (wizard window,
// protocol engine, skin, configuration from a program folder of its own),
// running in this process inside the bench's "pc" namespace, and real
// swp-unit processes in the bench's "lan" namespace. Tests run under
// tests/netns/bench.sh (swp_add_e2e_test does that), which builds the bench
// and always removes it. See tests/e2e/README.md.

#include "../guitest.h"
#include "../support/benchready.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class CUDPSocket;
class TFormMain;
class TFormUDP;
struct TAdapterAddress;
struct TAdapterInfo;
class TFrameBase;

namespace E2E {

// Lets timers, posted messages and sockets run until pred() holds or ms have
// passed; returns pred().
bool WaitFor(const std::function<bool()> &pred, int ms);

} // namespace E2E

// One swp-unit process in the lan namespace, with its own state file.
class CE2EUnit
{
public:
    // args are passed on; by default the unit listens on interface unit1.
    explicit CE2EUnit(QStringList args = {});
    ~CE2EUnit();
    CE2EUnit(const CE2EUnit &) = delete;
    CE2EUnit &operator=(const CE2EUnit &) = delete;

    // Starts it and waits until it listens; false with the reason otherwise.
    bool Start(QString *error);
    // SIGTERM, then waits; the state file stays readable.
    void Stop();

    // The kept settings of the unit with that MAC (mode, ip, wireless,
    // station), as the emulator's state file holds them; empty before the
    // unit accepted its first change.
    QJsonObject State(const QString &mac = QStringLiteral("02:50:43:00:00:01")) const;
    // Everything the unit printed so far.
    QString Output();
    bool WaitForOutput(const QString &text, int ms);

private:
    QStringList m_args;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

// The wizard of swp-wizard in this process: TFormMain as the main window,
// the protocol engine on the namespace's interfaces, a program folder with
// the INI (licence and tutorial pages skipped, plus `ini`), message boxes
// answered and noted. The wait scale shrinks the program's waits for the
// test (1 keeps the real values).
class CE2EWizard
{
public:
    // sockets: the engine's socket factory (tests that watch what is sent
    // bring their own); empty for the real sockets.
    explicit CE2EWizard(const QByteArray &ini = {}, double waitScale = 0.2,
                        std::function<std::unique_ptr<CUDPSocket>(const TAdapterInfo &, const TAdapterAddress &)>
                            sockets = {});
    ~CE2EWizard();
    CE2EWizard(const CE2EWizard &) = delete;
    CE2EWizard &operator=(const CE2EWizard &) = delete;

    TFormMain &Main() { return *m_main; }
    TFormUDP &Udp() { return *m_udp; }
    TFrameBase *Current() const;

    // Shows the wizard and waits for the device list page.
    bool Start();
    // Start(), then a second search (the unit may have started listening
    // after the first one ran), a click on the only unit listed and on its
    // configure button: the password page. false with the reason otherwise.
    bool OpenOnlyUnit(QString *why);
    // Types the password, clicks Login.
    void LogIn(const QString &password = QStringLiteral("kolma"));

    // Waits until the page on screen is of that class and no progress
    // window is open.
    bool WaitForPage(const char *className, int ms = 15000);
    template <typename T> T *Page() const { return qobject_cast<T *>(Current()); }

    // Message boxes answered so far (their texts), oldest first.
    QStringList &Messages() { return m_answerer->Texts; }
    // What answers the boxes (OK unless told otherwise).
    TMessageBoxAnswerer &Answerer() { return *m_answerer; }
    // Waits until a message box with that text was answered.
    bool WaitForMessage(const QString &text, int ms = 15000);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TMessageBoxAnswerer> m_answerer;
    std::unique_ptr<TFormMain> m_main;
    std::unique_ptr<TFormUDP> m_udp;
};
