#include "upageskin.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "controls/usharppicture.h"
#include "controls/utrifacebtn.h"

#include <QLabel>

QLabel *NewPageBackground(QWidget *page)
{
    auto *bg = new QLabel(page);
    bg->setObjectName(QStringLiteral("ImgBG"));
    bg->setGeometry(0, 0, 600, 324);
    return bg;
}

TTrifaceBtn *NewPageButton(QWidget *page, const char *name, const char *caption, int left)
{
    auto *button = new TTrifaceBtn(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setGeometry(left, 288, 85, 21);
    // Reached by Tab; a click leaves the focus where it was, so that the
    // mouse sees no focus mark.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void SkinPage(QLabel *background, std::initializer_list<TTrifaceBtn *> buttons)
{
    background->setPixmap(SharpPixmap(FormRes()->ImgFrameBG, background->devicePixelRatio()));
    SkinButtons(buttons);
}

void SkinButtons(std::initializer_list<TTrifaceBtn *> buttons)
{
    TFormRes &res = *FormRes();
    for (TTrifaceBtn *button : buttons) {
        button->SetTransColor(QColor(0xFF, 0x00, 0xFF));
        button->SetFace(res.ImgBtnN);
        button->SetAutoShape(true);
        button->SetFaceOver(res.ImgBtnH);
        button->SetFaceDown(res.ImgBtnD);
    }
}
