#pragma once

#include "controls/ucolorbtn.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

// The pictures that give the program its look. Each starts as the built-in
// picture compiled into the program; at construction each may be replaced by
// a file from the skin folder (Product/Res_Path beside the program) named in
// the INI section "FormRes_TImage" under the field's name. Windows copy the
// pictures they need when they are created, so a replacement applies
// everywhere. Never shown; construct it after g_Var.LoadConfiguration.
class TFormRes : public QObject
{
    Q_OBJECT
public:
    // Shows a failure to the user (the application's error box).
    using TErrorBox = std::function<void(const QString &text)>;

    explicit TFormRes(QObject *owner = nullptr, TErrorBox errorBox = ShowErrorBox);

    QImage ImgBGMain;          // wizard window background, 600 x 450
    QImage ImgFrameBG;         // page background, 600 x 324
    QImage ImgBtnN;            // page button faces, 85 x 21
    QImage ImgBtnH;
    QImage ImgBtnD;
    QImage ImgBGProgress;      // 190 x 50
    QImage ImgTutorial;        // 516 x 270
    QImage ImgBGAutorun;       // launcher background, 600 x 450
    QImage ImgBtnSetupWizardN; // launcher faces, 197 wide; D = mouse-over and pressed
    QImage ImgBtnSetupWizardD;
    QImage ImgBtnUGN;
    QImage ImgBtnUGD;
    QImage ImgBtnProductRegN;
    QImage ImgBtnProductRegD;
    QImage ImgBtnExitN;
    QImage ImgBtnExitD;
    TImageList ImgsType;       // nine 16 x 16 survey list icons; never replaced
    QImage ImgTutorial2;       // 552 x 240
    QImage ImgBtnUG_UGN;       // guide links, 197 x 21
    QImage ImgBtnUG_UGD;
    QImage ImgBtnUG_QIGN;
    QImage ImgBtnUG_QIGD;
    // The survey lists' 10 x 10 sort arrows; built in only.
    QImage SortInc;
    QImage SortDec;

    struct TImageField
    {
        const char *Name;
        QImage TFormRes::*Field;
    };
    // The replaceable pictures in declared order.
    static const QList<TImageField> &ImageFields();
    // The picture of a replaceable field by name, or null.
    QImage *Image(const QString &name);

    static void ShowErrorBox(const QString &text);

private:
    void LoadBuiltIn();
    void ReplaceFromSkinFolder(const TErrorBox &errorBox);
};
