#pragma once

#include <initializer_list>

class QLabel;
class QWidget;
class TTrifaceBtn;

// What every wizard page shares: a 600 x 324 background picture and
// three-face buttons of 85 x 21 at top 288 that Tab reaches and a click does
// not focus.

QLabel *NewPageBackground(QWidget *page);
TTrifaceBtn *NewPageButton(QWidget *page, const char *name, const char *caption, int left);

// Gives the background and the buttons their pictures from the skin.
void SkinPage(QLabel *background, std::initializer_list<TTrifaceBtn *> buttons);
// The buttons' three faces only (a dialog over a page).
void SkinButtons(std::initializer_list<TTrifaceBtn *> buttons);
