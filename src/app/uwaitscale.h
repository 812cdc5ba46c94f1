#pragma once

// A factor on the program's fixed waits (request time-outs, pauses while the
// unit restarts, the device list's fallback timer). The program itself never
// changes it from 1; end-to-end tests shrink it so that the same waits run in
// a fraction of their time.
void SetWaitScale(double factor);
double WaitScale();

// ms under the factor; a positive wait stays at least 1 ms, 0 and negative
// values are returned unchanged.
int ScaledWait(int ms);
