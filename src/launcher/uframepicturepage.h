#pragma once

#include "pages/uframebase.h"

#include <QImage>

class QLabel;
class TTrifaceBtn;

// A page that shows one picture with Exit, Back and Next: the two cabling
// pages before the device search. With Setting/SkipTutorial (read anew at
// each entry) the page passes itself on in the direction of travel.
class TFramePicturePage : public TFrameBase
{
    Q_OBJECT
public:
    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;

    void BtnExitClick();
    void BtnBackClick();
    void BtnNextClick();

protected:
    // words: what the picture says, read by a screen reader (an INI caption
    // under pictureName replaces it); legend: what it shows, step by step.
    TFramePicturePage(QWidget *parent, const char *pictureName, const QRect &pictureRect, const char *words,
                      const QString &legend);
    // The picture from the skin, taken at Init.
    virtual const QImage &Picture() const = 0;

    QLabel *m_picture;
};
