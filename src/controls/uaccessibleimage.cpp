#include "uaccessibleimage.h"

#include "gwimage.h"

TAccessibleImage::TAccessibleImage(TGWImage *image) : QAccessibleWidget(image, QAccessible::Button) {}

TGWImage *TAccessibleImage::Image() const
{
    return static_cast<TGWImage *>(widget());
}

QStringList TAccessibleImage::actionNames() const
{
    return {pressAction()};
}

void TAccessibleImage::doAction(const QString &actionName)
{
    if (actionName == pressAction() && widget()->isEnabled() && widget()->isVisible())
        emit Image()->Click();
}
