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
//
// Skin files are decoded at construction, so that a bad one is reported at
// start-up; a built-in picture is decoded when it is first used (most belong
// to windows and pages that come later, if at all). GUI thread only.
class TFormRes : public QObject
{
    Q_OBJECT
public:
    // Shows a failure to the user (the application's error box).
    using TErrorBox = std::function<void(const QString &text)>;

    // A built-in picture (or list of them) decoded on its first use, unless
    // replaced before: it stands wherever a const T & is wanted.
    template <typename T>
    class TBuiltIn
    {
    public:
        const T &Get() const
        {
            if (!m_decoded) {
                Decode(m_resource, m_value);
                m_decoded = true;
            }
            return m_value;
        }
        operator const T &() const { return Get(); }

    private:
        friend class TFormRes;
        QString m_resource; // file name under :/skin/, "%1" for a list's index
        mutable T m_value;
        mutable bool m_decoded = false;
    };
    using TSkinPicture = TBuiltIn<QImage>;
    using TIconList = TBuiltIn<TImageList>;

    explicit TFormRes(QObject *owner = nullptr, TErrorBox errorBox = ShowErrorBox);

    TSkinPicture ImgBGMain;          // wizard window background, 600 x 450
    TSkinPicture ImgFrameBG;         // page background, 600 x 324
    TSkinPicture ImgBtnN;            // page button faces, 85 x 21
    TSkinPicture ImgBtnH;
    TSkinPicture ImgBtnD;
    TSkinPicture ImgBGProgress;      // 190 x 50
    TSkinPicture ImgTutorial;        // 516 x 270
    TSkinPicture ImgBGAutorun;       // launcher background, 600 x 450
    TSkinPicture ImgBtnSetupWizardN; // launcher faces, 197 wide; D = mouse-over and pressed
    TSkinPicture ImgBtnSetupWizardD;
    TSkinPicture ImgBtnUGN;
    TSkinPicture ImgBtnUGD;
    TSkinPicture ImgBtnProductRegN;
    TSkinPicture ImgBtnProductRegD;
    TSkinPicture ImgBtnExitN;
    TSkinPicture ImgBtnExitD;
    TIconList ImgsType;              // nine 16 x 16 survey list icons; never replaced
    TSkinPicture ImgTutorial2;       // 552 x 240
    TSkinPicture ImgBtnUG_UGN;       // guide links, 197 x 21
    TSkinPicture ImgBtnUG_UGD;
    TSkinPicture ImgBtnUG_QIGN;
    TSkinPicture ImgBtnUG_QIGD;
    // The survey lists' 10 x 10 sort arrows; built in only.
    TSkinPicture SortInc;
    TSkinPicture SortDec;

    struct TImageField
    {
        const char *Name;
        TSkinPicture TFormRes::*Field;
    };
    // The replaceable pictures in declared order.
    static const QList<TImageField> &ImageFields();
    // The picture of a replaceable field by name, or null.
    const QImage *Image(const QString &name) const;

    static void ShowErrorBox(const QString &text);

private:
    static void Decode(const QString &resource, QImage &out);
    static void Decode(const QString &resource, TImageList &out);
    void SetBuiltIn();
    void ReplaceFromSkinFolder(const TErrorBox &errorBox);
};
