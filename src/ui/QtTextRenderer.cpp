#include "QtTextRenderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace rasto {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt measures in 26.6 fixed point, which wraps past 2^25 pixels. A long line is first measured
// in pieces: a sum already far past any bitmap's side is answer enough, and below that the whole
// line is measured at once, so kerning across the pieces counts.
constexpr qsizetype kPiece = 1024;

std::int64_t LineWidth(const QFontMetrics& fm, const QString& text) {
    if (text.size() <= kPiece) return fm.horizontalAdvance(text);
    std::int64_t sum = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(kPiece, text.size() - at);
        // A piece never ends between the two halves of a character.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) --n;
        sum += fm.horizontalAdvance(text.mid(at, n));
        at += n;
    }
    if (sum > 2 * static_cast<std::int64_t>(kMaxImageSide)) return sum;
    return fm.horizontalAdvance(text);
}

} // namespace

QFont ToQFont(const TextFont& f) {
    QFont font(QString::fromStdString(f.Name));
    if (f.Size != 0) {
        // Points to pixels at 96 an inch, halves away from zero.
        const long long pt = std::llabs(static_cast<long long>(f.Size));
        font.setPixelSize(static_cast<int>(std::max(1LL, (pt * 96 + 36) / 72)));
    } else {
        // In pixels too, so that measuring and writing agree whatever the screen's resolution.
        const QFont standard = QGuiApplication::font();
        font.setPixelSize(standard.pixelSize() > 0
                              ? standard.pixelSize()
                              : std::max(1, qRound(standard.pointSizeF() * 96 / 72)));
    }
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

TextExtent QtTextRenderer::Measure(const TextFont& font, std::string_view text) {
    const QFontMetrics fm(ToQFont(font));
    return {LineWidth(fm, ToQString(text)), fm.height()};
}

void QtTextRenderer::Write(Bitmap& target, int x, int y, const TextFont& font,
                           std::string_view text, TColor color) {
    if (target.Format() != PixelFormat::Device)
        throw std::invalid_argument("text is written on device-format bitmaps only");
    if (target.Empty()) return;
    // The device format is Qt's RGB32 byte for byte, so Qt paints the bitmap's own rows.
    QImage image(target.Bits(), target.Width(), target.Height(),
                 static_cast<qsizetype>(target.RowStride()), QImage::Format_RGB32);
    const QFont qfont = ToQFont(font);
    const QFontMetrics fm(qfont);
    {
        QPainter p(&image);
        p.setFont(qfont);
        p.setPen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        p.drawText(QPoint(x, y + fm.ascent()), ToQString(text));
    }
    // Qt blends as if the fourth byte were alpha and leaves coverage there; the device format
    // keeps it 0, as every other writer does, so that the picture shows and copies alike. Letters
    // stay within a line's height above and below their box.
    const int h = fm.height();
    const int first = std::clamp(y - h, 0, target.Height());
    const int last = std::clamp(y + 2 * h, 0, target.Height());
    for (int row = first; row < last; ++row) {
        std::uint8_t* px = target.ScanLine(row);
        for (int i = 0; i < target.Width(); ++i) px[4 * i + 3] = 0;
    }
}

void UseMetricCompatibleFonts() {
    struct Alias {
        const char* Name;
        const char* Family;
    };
    static constexpr Alias kAliases[] = {{"Arial", "Liberation Sans"},
                                         {"Times New Roman", "Liberation Serif"},
                                         {"Courier New", "Liberation Mono"}};
    const QStringList installed = QFontDatabase::families();
    for (const Alias& a : kAliases) {
        const QString name = QLatin1String(a.Name), family = QLatin1String(a.Family);
        if (installed.contains(name) || !installed.contains(family)) continue;
        if (QFont::substitutes(name).contains(family)) continue;
        QFont::insertSubstitution(name, family);
    }
}

} // namespace rasto
