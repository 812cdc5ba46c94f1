#pragma once

#include <QAccessibleWidget>

class TGWImage;

// A clickable picture (TGWImage) as a screen reader should meet it: a push
// button named by the words its picture shows, pressed through the
// accessibility bus as by a mouse click.
class TAccessibleImage : public QAccessibleWidget
{
public:
    explicit TAccessibleImage(TGWImage *image);

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    TGWImage *Image() const;
};
