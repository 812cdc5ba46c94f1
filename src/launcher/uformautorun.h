#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class TGWImage;
class TTrifaceBtn;
class TUserGuideFlow;

// The launcher: the first window and the application's main window. Four
// picture buttons (setup wizard, user guide with two sub-buttons, product
// registration, exit). Every message the program posts arrives here and is
// relayed, synchronously, to the wizard window.
class TFormAutorun : public QWidget
{
    Q_OBJECT
public:
    static constexpr int GuideMenuShift = 48;

    explicit TFormAutorun(QWidget *parent = nullptr);

    // Builds the wizard window; run once, just after the launcher's first
    // paint or when the wizard is wanted sooner, so that the launcher is on
    // screen without waiting for the wizard and its pages.
    void SetWizardBuilder(std::function<void()> builder);

    QLabel *ImgBG;
    TTrifaceBtn *BtnSetupWizard;
    TTrifaceBtn *BtnUG;
    TTrifaceBtn *BtnProductReg;
    TTrifaceBtn *BtnExit;
    TGWImage *BtnUG_UG;
    TGWImage *BtnUG_QIG;
    TUserGuideFlow *UserGuide;
    QTimer *TimerInstAcrobat;

    bool guideMenuOpen = false;

    void BtnSetupWizardClick();
    void BtnUGClick();
    void BtnUG_UGClick();
    void BtnUG_QIGClick();
    void BtnProductRegClick();
    void BtnExitClick();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildWizard();
    // Opens a file or folder named relative to the program's folder (or an
    // address); says so with the message of that key when it cannot.
    void OpenBesideProgram(const QString &target, const char *key, const char *englishDefault);

    std::function<void()> m_wizardBuilder;
    bool m_painted = false;
};
