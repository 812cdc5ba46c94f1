#pragma once

#include "pages/uframebase.h"

// Pages the wizard window hosts and initialises but never navigates to; each
// has its own INI section by its class name.
class TFrameAdhocMode : public TFrameBase
{
    Q_OBJECT
public:
    using TFrameBase::TFrameBase;
};

class TFrameWlConfig : public TFrameBase
{
    Q_OBJECT
public:
    using TFrameBase::TFrameBase;
};
