#pragma once

// A randomized walk through the whole wizard against swp-unit in the
// namespace bench. From a seed it builds a LAN of one to four units (equal
// names, sometimes a neighbour that answers every login, survey entries with
// empty and non-UTF-8 names, random faults), then presses what a user can
// press at random moments, also while a request is pending, and checks after
// every step what must always hold. See docs/reliability.md, "The walker".

#include "e2eharness.h"

#include "platform/umessages.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class QAbstractButton;
class QFileDialog;
class QLineEdit;
class QMessageBox;
class QTreeWidget;
class TFrameBase;
class TFrameWlProfConfirm;

class CE2EWalker : public QObject
{
public:
    // A broken invariant: its name (findings are grouped by it) and what was seen.
    struct TFinding
    {
        QString Invariant;
        QString Detail;
    };

    // The program's waits under the walk.
    static constexpr double WaitScale = 0.05;

    CE2EWalker(quint32 seed, int steps);
    ~CE2EWalker() override;

    // Runs the walk to its end. false when the walk could not start (the
    // unit or the wizard), with the reason in error; findings are not errors.
    bool Run(QString *error);

    const QList<TFinding> &Findings() const { return m_findings; }
    int StepsDone() const { return m_steps; }
    // The LAN of this seed in one line, and what was pressed and seen.
    QString Lan() const { return m_lan; }
    const QStringList &Trail() const { return m_trail; }
    QString UnitOutput() const { return m_unitOutput; }

private:
    struct TUnit
    {
        QString Mac;
        QString Name;
        bool Bridge = false;
        bool Neighbour = false;
        QStringList Faults;
        QString WpsScript;
        struct TEntry
        {
            QByteArray Ssid;
            QString Bssid;
            bool Wps = false;
        };
        QList<TEntry> Survey;
    };
    // What the confirmation page said when its apply was clicked.
    struct TApply
    {
        QString Mac;
        bool Bridge = false;
        QString SsidShown;
        std::optional<QByteArray> Ssid; // the bytes the unit must hold, when known
        QString KeyShown;
    };
    struct TSave
    {
        QString Path;
        QPointer<TFrameWlProfConfirm> Page;
        QByteArray Summary;
        qsizetype MessagesBefore = 0;
        bool Chosen = false;
    };

    void MakeLan();
    QByteArray UnitConfig() const;

    // The clock of the walk: the watch runs every few milliseconds, also
    // inside nested loops (progress window, message boxes, dialogs).
    void Watch();
    void Act();
    void ScheduleAct();
    void Finish();
    void Abort();

    // Steps.
    void Press(QAbstractButton *button);
    void PickRow(QTreeWidget *tree);
    void Type(QLineEdit *edit);
    QString TextFor(QLineEdit *edit);
    void ChooseSaveFile(QFileDialog *dialog);
    void CheckSave();

    // Invariants.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void CheckNavigation();
    TFrameBase *SubPage() const;
    bool Settled(QString *why) const;
    void CheckStuck(qint64 now);
    void CheckPending(qint64 now);
    void CheckSurveyRows();
    void ScanUnitOutput();
    void CheckApplied();
    void OnSend(const std::uint8_t *data, int length);
    void OnMessage(QMessageBox *box);
    void Found(const QString &invariant, const QString &detail);
    void Note(const QString &line);

    const TUnit *UnitByMac(const QString &mac) const;
    QString SelectedMac() const;

    quint32 m_seed;
    int m_maxSteps;
    QRandomGenerator m_rng;
    QTemporaryDir m_dir;
    QList<TUnit> m_units;
    QString m_lan;
    std::unique_ptr<CE2EUnit> m_unit;
    std::unique_ptr<CE2EWizard> m_wizard;
    QElapsedTimer m_clock;

    QList<TFinding> m_findings;
    QStringList m_trail;
    QString m_unitOutput;
    int m_steps = 0;
    bool m_acting = false;
    bool m_finished = false;
    bool m_aborted = false;
    bool m_inWatch = false;
    int m_actGeneration = 0;

    // Watch state.
    QPointer<TFrameBase> m_page;
    qint64 m_unsettledSince = -1;
    qint64 m_deadline = 0;
    qint64 m_pendingSince = -1;
    qint64 m_lastScan = 0;
    qint64 m_hardLimitAt = 0;
    qsizetype m_outputSeen = 0;
    QSet<QString> m_selected;
    QSet<QString> m_foreignSessions; // units that took a login meant for another

    // The last request sent and the page it was sent from.
    QPointer<TFrameBase> m_sendPage;
    QString m_sendPageName;
    int m_sendCode = 0;

    // Settings the selected units accepted since the success page was last
    // shown, and when to look at them after it came up again.
    int m_accepted = 0;
    qint64 m_successCheckAt = -1;
    void CheckSuccess();

    // A Back or Next being handled: where the wizard stood when it came.
    struct TNavigation
    {
        WPARAM Kind = 0;
        QPointer<TFrameBase> Page;
        QPointer<TFrameBase> SubPage;
        qsizetype Messages = 0;
    };
    std::optional<TNavigation> m_navigation;

    bool m_ssidTyped = false;
    std::optional<TApply> m_apply;
    std::optional<TSave> m_save;
    int m_saves = 0;
};
