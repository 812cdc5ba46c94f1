/*
 * Builds each wireless page into its slot of the wizard window and forwards the wizard's step
 * buttons to the profile page, which moves among its own sub-pages first.
 */
#include "uwirelesspages.h"

#include "app/uformmain.h"
#include "uframeplainpages.h"
#include "uframesetwlmethod.h"
#include "uframesitesurvey.h"
#include "uframesuccess.h"
#include "uframewlmodesel.h"
#include "uframewlprofile.h"
#include "uframewpsmethod.h"

namespace {
// The page is parented to the form, and its object name lets it be found by name, as with
// findChild.
template <typename Page>
void Host(TFormMain &form, TFormMain::TPage slot, const char *name)
{
    auto *page = new Page(&form);
    page->setObjectName(QString::fromLatin1(name));
    form.PlacePage(slot, page);
}
} // namespace

void HostWirelessPages(TFormMain &form)
{
    Host<TFrameSetWlMethod>(form, TFormMain::pgSetWlMethod, "FrameSetWlMethod1");
    Host<TFrameWPSMethod>(form, TFormMain::pgWPSMethod, "FrameWPSMethod1");
    Host<TFrameSuccess>(form, TFormMain::pgSuccess, "FrameSuccess1");
    Host<TFrameWlProfile>(form, TFormMain::pgWlProfile, "FrameWlProfile1");
    Host<TFrameAdhocMode>(form, TFormMain::pgAdhocMode, "FrameAdhocMode1");
    Host<TFrameWlModeSel>(form, TFormMain::pgWlModeSel, "FrameWlModeSel1");
    Host<TFrameWlConfig>(form, TFormMain::pgWlConfig, "FrameWlConfig1");
    Host<TFrameSiteSurvey>(form, TFormMain::pgSiteSurvey, "FrameSiteSurvey1");
}

bool StepWirelessProfile(TFormMain &form, bool forward)
{
    // qobject_cast gives null when the slot is empty or holds another type; then true lets the
    // wizard leave.
    auto *profile = qobject_cast<TFrameWlProfile *>(form.Page(TFormMain::pgWlProfile));
    return profile ? profile->Step(forward) : true;
}
