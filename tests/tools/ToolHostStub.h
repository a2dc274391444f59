// A ToolHost that records what the tools ask of the window.
#pragma once

#include "tools/Tools.h"

#include <map>
#include <string>

namespace rasto {

// Keeps the picture, swatches and controls in public fields, so a test can set up a state and read
// the result without a window. Fields assigned directly change only themselves; SetPenColor and
// SetBrushColor also change the picture's own state.
class StubHost : public ToolHost {
public:
    explicit StubHost(Bitmap picture) : Pic(std::move(picture)) {}

    Bitmap& Picture() override { return Pic; }
    void TakeUndoSnapshot() override {
        ++Snapshots;
        // A full copy of the picture as it stands at this moment, so a tool that draws before
        // asking leaves its marks in Undo and can be caught.
        Undo = Pic;
    }
    void SetModified() override { Modified = true; }
    void PictureChanged(const Rect& dirty) override {
        if (dirty.Right > dirty.Left && dirty.Bottom > dirty.Top) Dirty.push_back(dirty);
    }
    void PictureResized() override { ++Resized; }
    void SetPanelText(int panel, const std::string& text) override { Panels[panel] = text; }
    TColor PenSwatch() const override { return Pen; }
    TColor BrushSwatch() const override { return Brush; }
    void SetPenColor(TColor c) override {
        Pen = c;
        Pic.State().Pen.Color = c;
    }
    void SetBrushColor(TColor c) override {
        Brush = c;
        Pic.State().Brush.Color = c;
    }
    void ShowColor(TColor c) override { Shown = c; }
    TColor ShownColor() const override { return Shown; }
    int SliderPosition() const override { return Slider; }
    std::optional<PenStyle> ShapePenStyle() const override { return ShapePen; }
    std::optional<BrushStyle> ShapeBrushStyle() const override { return ShapeBrush; }
    std::string ZoomText() const override { return Zoom; }
    void SetZoomText(const std::string& text) override { Zoom = text; }

    // Press, moves through `path`, release at its last point.
    void Drag(ToolId tool, std::initializer_list<Point> path,
              MouseButton button = MouseButton::Left) {
        // The path needs at least one point, as the press reads it unconditionally. With exactly
        // one, no ToolMove is sent from here, which makes a plain click.
        auto p = path.begin();
        ToolPress(tool, State, *this, *p, button);
        for (++p; p != path.end(); ++p) ToolMove(tool, State, *this, *p);
        ToolRelease(tool, State, *this, *(path.end() - 1), button);
    }

    Bitmap Pic;
    Bitmap Undo;
    // Lives on between drags, so what one drag leaves in it is there for the next.
    DragState State;
    int Snapshots = 0;
    bool Modified = false;
    int Resized = 0;
    std::vector<Rect> Dirty;
    std::map<int, std::string> Panels;
    TColor Pen = clBlack, Brush = clWhite, Shown = clGray;
    int Slider = 1;
    // No value stands for a list with nothing chosen; the tool then keeps the style set at the
    // press.
    std::optional<PenStyle> ShapePen = PenStyle::Solid;
    std::optional<BrushStyle> ShapeBrush = BrushStyle::Clear;
    std::string Zoom = "1,0";
};

// Every pixel format, the indexed ones with a palette that holds colours twice.
inline const PixelFormat kEveryFormat[] = {
    PixelFormat::Bit1,  PixelFormat::Bit4,  PixelFormat::Bit8,  PixelFormat::Bit15,
    PixelFormat::Bit16, PixelFormat::Bit24, PixelFormat::Bit32, PixelFormat::Device};

// A picture whose neighbouring pixels differ, in `format`; indexed pictures use a palette in which
// every colour stands twice, with pixels on both copies; 32-bit pixels carry a fourth byte.
inline Bitmap Busy(int w, int h, PixelFormat format) {
    Bitmap bmp(w, h, format);
    if (IsIndexed(format)) {
        const int count = 1 << BitsPerPixel(format);
        Palette pal(static_cast<std::size_t>(count));
        // Halving the index pairs the entries: 2 and 3 both get RGB(37, 91, 53). Code that goes
        // from a colour back to an index can then land on the other copy, which a comparison of
        // raw values reveals.
        for (int i = 0; i < count; ++i)
            pal[static_cast<std::size_t>(i)] =
                RGB((i / 2) * 37 % 256, (i / 2) * 91 % 256, (i / 2) * 53 % 256);
        // With two entries both are black: the picture looks uniform while its raw bits alternate.
        if (count == 2) pal = {clBlack, clBlack};
        bmp.SetPalette(pal);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bmp.SetRawPixel(x, y, static_cast<std::uint32_t>((x * 7 + y * 3) % count));
        return bmp;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic, so the products wrap round without undefined behaviour; the
            // masks below keep only the bits a pixel of the format has room for.
            std::uint32_t v = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u);
            if (format == PixelFormat::Bit24) v &= 0xFFFFFF;
            if (format == PixelFormat::Bit16) v &= 0xFFFF;
            if (format == PixelFormat::Bit15) v &= 0xFFFF; // the unused top bit set on some
            bmp.SetRawPixel(x, y, v);
        }
    // Set after the raw values, which would overwrite it; the column number makes the byte differ
    // along a row.
    if (format == PixelFormat::Bit32 || format == PixelFormat::Device)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmp.ScanLine(y)[4 * x + 3] = static_cast<std::uint8_t>(x);
    return bmp;
}

} // namespace rasto
