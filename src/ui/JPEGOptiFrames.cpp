/*
 * Paints one small picture in code and derives two frame lists from it for an animation to step
 * through. Both list makers call PlaceholderExamplePicture afresh and share no state, so calls may
 * come in any order. The first list covers the picture with blank from the bottom up; the second
 * repeats it sharp and then adds copies that Blocky has averaged.
 */
#include "JPEGOptiFrames.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

namespace rasto {

namespace {

const QColor kBlank(Qt::white);

// Each block of side `block` takes the average of its pixels, then a 3 x 3 average softens the
// block edges.
QImage Blocky(const QImage& picture, int block) {
    // The sides of the picture must be multiples of block, because the inner loops read whole
    // blocks without a bounds check. With side 32 the sizes 16, 8, 4 and 2 all fit.
    QImage blocks(picture.size(), QImage::Format_RGB32);
    for (int by = 0; by < picture.height(); by += block)
        for (int bx = 0; bx < picture.width(); bx += block) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x, ++n) {
                    const QRgb c = picture.pixel(x, y);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            const QRgb avg = qRgb(r / n, g / n, b / n);
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) blocks.setPixel(x, y, avg);
        }
    QImage soft(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < soft.height(); ++y)
        for (int x = 0; x < soft.width(); ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Neighbours outside the picture are left out of both sum and count, so
                    // borders do not darken: a corner averages 4 pixels, an edge 6, an inner pixel
                    // 9.
                    if (!blocks.valid(x + dx, y + dy)) continue;
                    const QRgb c = blocks.pixel(x + dx, y + dy);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    ++n;
                }
            soft.setPixel(x, y, qRgb(r / n, g / n, b / n));
        }
    return soft;
}

} // namespace

QImage PlaceholderExamplePicture() {
    QImage img(kExampleSide, kExampleSide, QImage::Format_RGB32);
    QPainter p(&img);
    // Later shapes cover earlier ones, so the order runs from the sky to the roof.
    QLinearGradient sky(0, 0, 0, 20);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(170, 210, 255));
    p.fillRect(0, 0, 32, 20, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(20, 3, 8, 8);
    p.setBrush(QColor(60, 150, 60));
    p.drawRect(0, 20, 32, 12);
    p.setBrush(QColor(40, 110, 40));
    p.drawEllipse(-8, 14, 28, 16);
    p.setBrush(QColor(200, 60, 50));
    p.drawRect(18, 18, 9, 8);
    p.setBrush(QColor(120, 40, 30));
    p.drawPolygon(QPolygon({QPoint(16, 18), QPoint(22, 12), QPoint(29, 18)}));
    return img;
}

std::vector<QImage> PlaceholderNormalFrames() {
    const QImage picture = PlaceholderExamplePicture();
    std::vector<QImage> frames;
    // Half the divisor is added to round to nearest: i = 1 gives 32 - 41 / 21 = 31 rows, i = 2
    // gives 32 - 72 / 21 = 29, i = 21 gives 32 - 661 / 21 = 1.
    for (int i = 0; i < kNormalFrameCount; ++i) {
        // From all 32 rows down to 1, in even steps.
        const int rows = kExampleSide - (i * (kExampleSide - 1) + (kNormalFrameCount - 1) / 2) /
                                            (kNormalFrameCount - 1);
        QImage frame(kExampleSide, kExampleSide, QImage::Format_RGB32);
        frame.fill(kBlank);
        QPainter p(&frame);
        p.drawImage(QPoint(0, 0), picture, QRect(0, 0, kExampleSide, rows));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<QImage> PlaceholderProgresFrames() {
    const QImage picture = PlaceholderExamplePicture();
    // Six sharp frames and four blocky ones make up kProgresFrameCount.
    std::vector<QImage> frames(6, picture);
    for (int block : {16, 8, 4, 2}) frames.push_back(Blocky(picture, block));
    return frames;
}

} // namespace rasto
