#pragma once

#include <QObject>
#include <functional>

class QTimer;
class QWidget;

// Opening the user guide PDF, with the offer to install a PDF reader when
// none is there: the reader's setup program (beside the program) is started,
// watched, and once its window has been gone for the fourth check the guide
// is opened. The launcher and the welcome page each have one.
class TUserGuideFlow : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstCheckMs = 10000;
    static constexpr int SetupSeenCheckMs = 1000;

    explicit TUserGuideFlow(QWidget *owner);

    // The user guide button.
    void Open();

    QTimer *TimerInstAcrobat;
    int setupWaitTicks = 0;

    // Whether the setup program's window is up. On X11 a top-level window
    // titled AcrobatReaderTitle; elsewhere, the setup process we started
    // still running. Tests replace it.
    std::function<bool()> SetupWindowShown;

    void TimerInstAcrobatTimer();

private:
    bool StartSetup();
    bool SetupProcessRunning() const;

    QWidget *m_owner;
    qint64 m_setupPid = 0;
};
