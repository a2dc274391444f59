// The program's pictures, compiled in from resources/ (drawn as SVG, see scripts/make-pictures.py).
//
// Button and menu pictures are found by the name the command table gives them:
// ":/icons/<name>.svg". The icons are vector pictures: drawn afresh for each size and device pixel
// ratio, sharp on a screen scaled 2x.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace rasto {

// Registers the compiled-in pictures (needed once, before the first look-up).
void EnsurePictures();

// The picture of this name; a null icon when there is none.
QIcon CommandIcon(const QString& name);

// A picture of resources/ (":/pictures/splash.svg") drawn at size, in device pixels for ratio;
// a null pixmap when the resource is missing.
QPixmap RenderPicture(const QString& resource, QSize size, qreal devicePixelRatio = 1.0);

// The application's icon.
QIcon AppIcon();

} // namespace rasto
