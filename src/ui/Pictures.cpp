/*
 * Looks up and rasterises the SVG pictures held as Qt resources; each public look-up registers the
 * resources first, so callers need no set-up call of their own.
 */
#include "Pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library, so their registration is asked for by name.
static void InitPictureResources() {
    Q_INIT_RESOURCE(rasto);
}

namespace rasto {

void EnsurePictures() {
    static const bool done = (InitPictureResources(), true);
    (void)done;
}

QIcon CommandIcon(const QString& name) {
    EnsurePictures();
    if (name.isEmpty()) return QIcon();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    // An icon made from a missing file would not be null, so absence is tested here.
    if (!QFile::exists(path)) return QIcon();
    return QIcon(path);
}

QPixmap RenderPicture(const QString& resource, QSize size, qreal devicePixelRatio) {
    EnsurePictures();
    QSvgRenderer svg(resource);
    if (!svg.isValid() || size.isEmpty()) return QPixmap();
    // 100x50 at ratio 2 is drawn on 200x100 pixels and still shows as 100x50.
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
