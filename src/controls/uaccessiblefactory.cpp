#include "uaccessiblefactory.h"

#include "gwimage.h"
#include "uaccessibleimage.h"
#include "uaccessiblepicture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TGWImage"))
        return new TAccessibleImage(static_cast<TGWImage *>(object));
    // Asked once per class up the hierarchy: a QLabel subclass arrives here
    // as "QLabel" too.
    if (className == QLatin1String("QLabel")) {
        auto *label = static_cast<QLabel *>(object);
        if (!label->pixmap().isNull())
            return new TAccessiblePicture(label);
    }
    // A plain widget that is a window (the launcher) would be reported as a
    // filler, which a screen reader does not present as a window.
    if (className == QLatin1String("QWidget") && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    // Qt reports a frame as the frame of a window; ours group controls (the
    // wizard's pages, the address box).
    if (className == QLatin1String("QFrame") && !static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
