#pragma once

class TFormRes;

// The skin holder of the run. main() creates it before every window and
// installs it here; tools and tests that install none get one with the
// pictures of the configured skin, made on first use.
TFormRes *FormRes();
void SetFormRes(TFormRes *res);
