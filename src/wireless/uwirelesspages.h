#pragma once

class TFormMain;

// Hosts the wireless pages in their slots of the wizard window.
void HostWirelessPages(TFormMain &form);

// The wizard window's step among the profile sub-pages (true: leave the
// profile page in that direction); true when no profile page is hosted.
bool StepWirelessProfile(TFormMain &form, bool forward);
