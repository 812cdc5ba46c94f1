#pragma once

class TFormUDP;

// The protocol engine of the run. main() creates it and installs it here;
// the pages reach it through FormUDP(), which is null while none is
// installed (a page then treats every request as failed).
TFormUDP *FormUDP();
void SetFormUDP(TFormUDP *udp);
