// The program's pictures, compiled in from resources/ (drawn as SVG, see scripts/make-pictures.py).
//
// Button and menu pictures are found by the object name of their command:
// ":/icons/<objectName>.svg". ApplyPictures gives every action, tool button and menu under a
// widget the picture of its name, so the tables that make the commands need not know of them.
// The icons are vector pictures: drawn afresh for each size and device pixel ratio, sharp on a
// screen scaled 2x.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace rasto {

// Registers the compiled-in pictures (needed once, before the first look-up).
void EnsurePictures();

// The picture of a command by its object name; a null icon when it has none.
QIcon CommandIcon(const QString& objectName);

// Sets the picture of every QAction, QToolButton and QMenu below root (root included) that has
// one; returns how many got a picture.
int ApplyPictures(QWidget* root);

// A picture of resources/ (":/pictures/splash.svg") drawn at size, in device pixels for ratio;
// a null pixmap when the resource is missing.
QPixmap RenderPicture(const QString& resource, QSize size, qreal devicePixelRatio = 1.0);

// The application's icon.
QIcon AppIcon();

} // namespace rasto
