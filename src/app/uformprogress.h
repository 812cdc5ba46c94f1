#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

// The modal "Please wait..." window. The page that opens it hands it the
// operation to start; the operation runs on the first tick, inside the modal
// loop, so its reply cannot arrive before the window exists. The page's
// message handler ends the window with done(1) (success) or done(2)
// (failure); after 1500 further ticks the window ends itself with 2.
class TFormProgress : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TickMs = 200;
    static constexpr int GiveUpTicks = 1500;

    explicit TFormProgress(QWidget *parent = nullptr);

    // Centres the window over the page's window (the main window when the
    // page has none) and runs it modally. Returns the result: 1 success,
    // 2 failure or time-out, 0 when the operation threw.
    int ShowCentered(QWidget *page);

    QProgressBar *ProgressBar1;
    // Interval TickMs; its count of ticks is TimerTag.
    QTimer *TimerProc;
    QLabel *ImgBG;
    QLabel *LbWait;
    std::function<void()> OnProcess;
    int TimerTag = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void TimerProcTimer();
};
