#pragma once

#include "platform/umessages.h"

#include <QByteArray>
#include <QDialog>

class TFrameWPSSiteSurvey;
class TTrifaceBtn;

// The modal "WPS AP site survey" window: the WPS-capable access points, from
// which the user selects the one to join.
class TFormWPSSurvey : public QDialog
{
    Q_OBJECT
public:
    explicit TFormWPSSurvey(QWidget *parent = nullptr);
    ~TFormWPSSurvey() override;

    // Runs modally, centred over the window of page (the main window when
    // there is none): 1 after Select, 2 after Cancel.
    int ShowCentered(QWidget *page);
    // The SSID bytes of the selected row, empty when none is selected.
    QByteArray ChosenSsid() const;
    // Hands a message on to the list (posted, unchanged).
    void RelayMessage(unsigned msg, WPARAM wParam, LPARAM lParam);

    TFrameWPSSiteSurvey *FrameWPSSiteSurvey1;
    TTrifaceBtn *BtnSelect;
    TTrifaceBtn *BtnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
