#pragma once

class TFormMain;

// Puts the wireless pages into their slots of the wizard window while it is
// being built (the window initialises them).
void HostWirelessPages(TFormMain &form);

// The wizard window's step among the profile sub-pages (true: leave the
// profile page in that direction); true when no profile page is hosted.
bool StepWirelessProfile(TFormMain &form, bool forward);
