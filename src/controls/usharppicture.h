#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

// Pictures are laid out in 1x pixels: a picture's QImage has the size the
// windows are built with, whatever the screen's scale. A picture may name a
// twin drawn at twice the resolution (Qt's "name@2x.ext" convention); on a
// screen scaled above 100% the twin is drawn in the picture's place, so no
// picture is enlarged from its 1x pixels. The twin's name travels in the
// picture's text (QImage::text), so every copy of the picture, in whatever
// control holds it, finds its twin. GUI thread only.

// "name@2x.ext" for "name.ext".
QString TwinPath(const QString &path);

// Names the file or resource of picture's twin, read with format when it is
// first drawn.
void SetTwin(QImage &picture, const QString &path, const QByteArray &format);
bool HasTwin(const QImage &picture);

// What to draw for picture on a device pixel ratio: the picture itself at
// 1, or when it has no twin or its twin cannot be read or is not twice its
// size; otherwise the twin, below a ratio of 2 scaled down smoothly to the
// ratio's pixels, with the ratio as its device pixel ratio. With a valid
// key colour the twin's pixels of that colour become transparent first: a
// shaped button is cut out along its 1x outline, and the finer twin's key
// colour would show inside it.
QImage SharpPicture(const QImage &picture, qreal ratio, const QColor &key = QColor());
QPixmap SharpPixmap(const QImage &picture, qreal ratio);
