#pragma once

#include "pages/uframebase.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QTextEdit;
class TTrifaceBtn;

// The licence agreement: accepted once per run, skippable by configuration.
class TFrameLicense : public TFrameBase
{
    Q_OBJECT
public:
    // Licence files beyond this are shown up to it.
    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

    explicit TFrameLicense(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    bool CanLeave(TFrameBase *toPage, int direction, LPARAM param) override;

    // Shows a rich text or plain text file read-only.
    static void LoadText(QTextEdit *edit, const QString &path);
    // A text file that is not rich text, decoded.
    static QString PlainText(const QByteArray &data);

    QLabel *ImgBG;
    QGroupBox *GBoxLicense;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;
    QTextEdit *REdtLicense;
    QCheckBox *ChkAccept;

    void BtnExitClick();
    void BtnBackClick();
    void BtnNextClick();
    void ChkAcceptClick();
};
