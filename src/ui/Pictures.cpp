/*
 * Finds compiled-in pictures by name and hands them out as icons or as drawn pixmaps. Each look-up
 * first calls EnsurePictures, so callers need no set-up step of their own.
 */
#include "Pictures.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QToolButton>
#include <QWidget>

// The resources live in a static library, so their registration is asked for by name.
static void InitPictureResources() {
    // This macro must be used outside any namespace, hence the separate function above rasto.
    Q_INIT_RESOURCE(rasto);
}

namespace rasto {

void EnsurePictures() {
    // A local static is initialised once, even with several threads, so later calls cost next to
    // nothing.
    static const bool done = (InitPictureResources(), true);
    (void)done;
}

QIcon CommandIcon(const QString& objectName) {
    EnsurePictures();
    if (objectName.isEmpty()) return QIcon();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(objectName);
    // Checking first gives a plainly null icon for an unknown name, which ApplyPictures relies on
    // to skip and not count it.
    if (!QFile::exists(path)) return QIcon();
    return QIcon(path);
}

int ApplyPictures(QWidget* root) {
    int count = 0;
    auto apply = [&count](QObject* o, auto set) {
        const QIcon icon = CommandIcon(o->objectName());
        if (icon.isNull()) return;
        set(icon);
        ++count;
    };
    // An action can be both a child of root and in its action list; the set keeps it from being
    // counted twice.
    QSet<QAction*> actions;
    for (QAction* a : root->findChildren<QAction*>()) actions.insert(a);
    for (QAction* a : root->actions()) actions.insert(a);
    for (QAction* a : actions) apply(a, [a](const QIcon& i) { a->setIcon(i); });
    // A button that shows an action gives the action its picture, or the action's would come
    // back at the action's next change.
    for (QToolButton* b : root->findChildren<QToolButton*>())
        apply(b, [b](const QIcon& i) {
            if (QAction* a = b->defaultAction()) a->setIcon(i);
            b->setIcon(i);
        });
    for (QMenu* m : root->findChildren<QMenu*>()) apply(m, [m](const QIcon& i) { m->setIcon(i); });
    return count;
}

QPixmap RenderPicture(const QString& resource, QSize size, qreal devicePixelRatio) {
    EnsurePictures();
    QSvgRenderer svg(resource);
    if (!svg.isValid() || size.isEmpty()) return QPixmap();
    // Size 100 x 50 at ratio 2 gives 200 x 100 pixels, which setDevicePixelRatio below makes count
    // as 100 x 50 again.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        svg.render(&p);
    }
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon AppIcon() {
    EnsurePictures();
    return QIcon(QStringLiteral(":/rasto.svg"));
}

} // namespace rasto
