#pragma once

#include "uframewlprofpage.h"

#include <QByteArray>

// The network name.
class TFrameWlProfSSID : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfSSID(QWidget *parent = nullptr);

    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbSSID;
    QLineEdit *EdtSSID;

protected:
    bool StoreValues() override;

private:
    // The name's bytes behind the text the box was filled with.
    QByteArray m_shownBytes;
};
