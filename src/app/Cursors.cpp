#include "Cursors.h"

#include <QBitmap>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace rasto {

namespace {

constexpr int N = kCursorSide;

// A drawing on the cursor grid: ink is black, paper is white. The white rim around the ink is
// added when the cursor is made, so the drawings give only their black lines and white faces.
class CursorDrawing {
public:
    void Ink(int x, int y) { Set(FInk, x, y); }
    void Paper(int x, int y) { Set(FPaper, x, y); }

    // Bresenham, both ends included.
    void Line(int x0, int y0, int x1, int y1) {
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Ink(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

    void Rect(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Paper(x, y);
        Line(x0, y0, x1, y0);
        Line(x1, y0, x1, y1);
        Line(x1, y1, x0, y1);
        Line(x0, y1, x0, y0);
    }

    // A closed polygon: white inside (or black when `solid`), black edges.
    void Polygon(std::initializer_list<std::pair<int, int>> points, bool solid = false) {
        const std::pair<int, int>* p = points.begin();
        const int n = int(points.size());
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // Even-odd rule at the pixel's centre.
                bool inside = false;
                for (int i = 0, j = n - 1; i < n; j = i++) {
                    double xi = p[i].first, yi = p[i].second, xj = p[j].first, yj = p[j].second;
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        inside = !inside;
                }
                if (inside) solid ? Ink(x, y) : Paper(x, y);
            }
        for (int i = 0, j = n - 1; i < n; j = i++)
            Line(p[j].first, p[j].second, p[i].first, p[i].second);
    }

    // Ellipse by its centre and radii: a closed outline through points on it, or filled black.
    void Ellipse(int cx, int cy, int rx, int ry, bool solid = false) {
        if (solid)
            for (int y = cy - ry; y <= cy + ry; ++y)
                for (int x = cx - rx; x <= cx + rx; ++x) {
                    double u = double(x - cx) / rx, v = double(y - cy) / ry;
                    if (u * u + v * v <= 1.0) Ink(x, y);
                }
        constexpr int kSteps = 48;
        int px = cx + rx, py = cy;
        for (int i = 1; i <= kSteps; ++i) {
            double t = 2.0 * 3.14159265358979 * i / kSteps;
            int x = int(std::lround(cx + rx * std::cos(t)));
            int y = int(std::lround(cy + ry * std::sin(t)));
            Line(px, py, x, y);
            px = x, py = y;
        }
    }

    // The crosshair of the shape tools: four arms with a gap, and the centre dot.
    void Crosshair(int cx, int cy, int arm) {
        Line(cx - arm, cy, cx - 2, cy);
        Line(cx + 2, cy, cx + arm, cy);
        Line(cx, cy - arm, cx, cy - 2);
        Line(cx, cy + 2, cx, cy + arm);
        Ink(cx, cy);
    }

    QCursor Make(int hotX, int hotY) const {
        // Rows of 4 bytes, least significant bit first; bit 1 is colour1 (black in the cursor,
        // opaque in the mask).
        std::array<std::uint8_t, N * N / 8> black{}, mask{};
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                bool ink = FInk[y][x];
                bool opaque = ink || FPaper[y][x] || NearInk(x, y);
                if (ink) black[y * 4 + x / 8] |= std::uint8_t(1u << (x % 8));
                if (opaque) mask[y * 4 + x / 8] |= std::uint8_t(1u << (x % 8));
            }
        return QCursor(QBitmap::fromData(QSize(N, N), black.data(), QImage::Format_MonoLSB),
                       QBitmap::fromData(QSize(N, N), mask.data(), QImage::Format_MonoLSB), hotX,
                       hotY);
    }

private:
    using Grid = std::array<std::array<bool, N>, N>;
    Grid FInk{};
    Grid FPaper{};

    static void Set(Grid& g, int x, int y) {
        if (x >= 0 && x < N && y >= 0 && y < N) g[y][x] = true;
    }

    bool NearInk(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < N && ny >= 0 && ny < N && FInk[ny][nx]) return true;
            }
        return false;
    }
};

// Each drawing puts its tool's working point on the slot's hot spot.
void DrawAirbrush(CursorDrawing& d) {
    // A spray can held nozzle first.
    d.Line(0, 0, 2, 2);                                // spray
    d.Polygon({{3, 1}, {1, 3}, {4, 6}, {6, 4}});       // nozzle button
    d.Polygon({{7, 3}, {3, 7}, {6, 10}, {10, 6}});     // cap
    d.Polygon({{10, 5}, {5, 10}, {19, 24}, {24, 19}}); // can
    d.Line(12, 9, 9, 12);                              // label
    d.Line(17, 14, 14, 17);
}

void DrawBrush(CursorDrawing& d) {
    d.Polygon({{0, 15}, {6, 12}, {6, 18}}, true);        // bristles
    d.Rect(7, 12, 11, 18);                               // ferrule
    d.Polygon({{12, 13}, {30, 14}, {30, 16}, {12, 17}}); // handle
}

void DrawEllipse(CursorDrawing& d) {
    d.Crosshair(7, 7, 6);
    d.Ellipse(21, 21, 8, 6);
}

void DrawRectangle(CursorDrawing& d) {
    d.Crosshair(7, 7, 6);
    d.Rect(14, 15, 28, 26);
}

void DrawText(CursorDrawing& d) {
    d.Line(11, 4, 11, 18);
    d.Line(8, 3, 10, 3);
    d.Line(12, 3, 14, 3);
    d.Line(8, 19, 10, 19);
    d.Line(12, 19, 14, 19);
    d.Line(9, 11, 13, 11);
}

void DrawEraser(CursorDrawing& d) {
    d.Polygon({{4, 13}, {9, 8}, {23, 8}, {18, 13}});    // top face
    d.Polygon({{18, 13}, {23, 8}, {23, 15}, {18, 20}}); // side face
    d.Rect(4, 13, 18, 20);                              // front face, rubbing on its lower edge
}

void DrawMagnifier(CursorDrawing& d) {
    d.Ellipse(7, 8, 7, 7);
    d.Line(5, 8, 9, 8);
    d.Line(7, 6, 7, 10);
    d.Polygon({{11, 14}, {13, 12}, {22, 21}, {20, 23}}, true); // handle
}

void DrawPencil(CursorDrawing& d) {
    d.Polygon({{12, 24}, {13, 19}, {17, 23}});          // sharpened wood
    d.Polygon({{12, 24}, {12, 22}, {14, 24}}, true);    // lead
    d.Polygon({{13, 19}, {17, 23}, {29, 11}, {25, 7}}); // body
    d.Line(23, 9, 27, 13);                              // ferrule
    d.Line(15, 21, 27, 9);                              // a facet
}

void DrawPicker(CursorDrawing& d) {
    d.Line(6, 22, 8, 20);                                    // tip
    d.Polygon({{7, 19}, {9, 21}, {18, 12}, {16, 10}});       // glass tube
    d.Polygon({{15, 9}, {19, 13}, {21, 11}, {17, 7}}, true); // collar
    d.Ellipse(22, 6, 4, 4, true);                            // bulb
}

void DrawFill(CursorDrawing& d) {
    d.Polygon({{9, 12}, {17, 4}, {26, 13}, {18, 21}}); // tilted bucket
    d.Line(17, 4, 21, 1);                              // handle
    d.Line(21, 1, 27, 7);
    d.Line(27, 7, 26, 13);
    d.Polygon({{9, 12}, {6, 16}, {7, 22}, {8, 24}, {9, 22}, {11, 14}}, true); // pouring paint
}

void DrawCrop(CursorDrawing& d) {
    d.Line(9, 2, 9, 22);
    d.Line(9, 22, 29, 22);
    d.Line(2, 9, 22, 9);
    d.Line(22, 9, 22, 29);
}

using DrawFn = void (*)(CursorDrawing&);
constexpr DrawFn kDrawings[kCursorSlotCount] = {
    DrawAirbrush,  DrawBrush,  DrawEllipse, DrawRectangle, DrawText, DrawEraser,
    DrawMagnifier, DrawPencil, DrawPicker,  DrawFill,      DrawCrop,
};

} // namespace

const QCursor& ToolCursor(int slot) {
    static const std::array<QCursor, kCursorSlotCount> cursors = [] {
        std::array<QCursor, kCursorSlotCount> all;
        for (int i = 0; i < kCursorSlotCount; ++i) {
            CursorDrawing d;
            kDrawings[i](d);
            all[i] = d.Make(kCursorSlots[i].HotX, kCursorSlots[i].HotY);
        }
        return all;
    }();
    static const QCursor arrow(Qt::ArrowCursor);
    if (slot < 1 || slot > kCursorSlotCount) return arrow;
    return cursors[slot - 1];
}

} // namespace rasto
