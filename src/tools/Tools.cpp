// The tool table and the dispatch of press, move and release.
#include "Tools.h"

#include "raster/Canvas.h"
#include "raster/Numeric.h"

#include <array>
#include <cstdio>

namespace rasto {

namespace {

// ---- freehand tools and balls -------------------------------------------------------------------

void StartStroke(ToolCall& c) {
    // The cast relies on MouseButton being numbered as StrokeButton is: a right press stores 1,
    // and the moves pass that byte on to StrokeTo, Spray or BallAt.
    c.Drag.StrokeButton = static_cast<std::uint8_t>(c.Button);
    // Has to be set before the call below, since ToolMove picks the tool's Move action only while
    // IsDrawing is true and its Hover action otherwise.
    c.Drag.IsDrawing = true;
    ToolMove(c.Tool, c.Drag, c.Host, c.At); // the first move, at the press point
}

// Moves the pen to the press point first, so the stroke's first segment starts there and not where
// an earlier drawing left the pen.
void StartLine(ToolCall& c) {
    Bitmap& picture = c.Host.Picture();
    SolidStyles(picture);
    picture.State().PenPos = c.At;
}

void BrushPress(ToolCall& c) {
    StartLine(c);
    StartStroke(c);
}

void PencilPress(ToolCall& c) {
    StartLine(c);
    // The dot is drawn from the press's own button, before StartStroke sets StrokeButton and runs
    // the first LineMove.
    c.Host.PictureChanged(PencilDot(c.Host.Picture(), c.At, c.Button));
    StartStroke(c);
}

void LineMove(ToolCall& c) {
    // Each call draws one segment from the pen position to the new point, so a drag becomes a
    // chain of lines; the returned rectangle tells the host what to repaint.
    c.Host.PictureChanged(StrokeTo(c.Host.Picture(), c.At, c.Drag.StrokeButton));
}

// Needs no pen position, unlike the line tools, because Spray works around the point it is given.
void SprayPress(ToolCall& c) {
    SolidStyles(c.Host.Picture());
    StartStroke(c);
}

void SprayMove(ToolCall& c) {
    c.Host.PictureChanged(
        Spray(c.Host.Picture(), c.At, c.Host.SliderPosition(), c.Drag.StrokeButton));
}

// Does the work of StartLine and StartStroke but leaves StrokeButton alone: EraseTo takes no
// button, so each of the three erases alike.
void ErasePress(ToolCall& c) {
    Bitmap& picture = c.Host.Picture();
    SolidStyles(picture);
    c.Drag.IsDrawing = true;
    picture.State().PenPos = c.At;
    ToolMove(c.Tool, c.Drag, c.Host, c.At);
}

void EraseMove(ToolCall& c) {
    c.Host.PictureChanged(
        EraseTo(c.Host.Picture(), c.At, c.Host.PenSwatch(), c.Host.BrushSwatch()));
}

void BallPress(ToolCall& c) {
    SolidStyles(c.Host.Picture());
    // Cleared for each drag, before StartStroke, because the first BallMove already runs inside
    // that call and has to do the round trip.
    c.Drag.BallRoundTripDone = false;
    StartStroke(c);
}

// The ball is a template argument so that each instance is a plain function that fits the table's
// ToolAction pointer.
template <Ball B> void BallMove(ToolCall& c) {
    Bitmap& picture = c.Host.Picture();
    if (!c.Drag.BallRoundTripDone) {
        BallRoundTrip(picture);
        c.Drag.BallRoundTripDone = true;
        // The round trip may alter pixels anywhere, so the whole picture is reported here; the
        // ball below reports just its own rectangle.
        c.Host.PictureChanged({0, 0, picture.Width(), picture.Height()});
    }
    // The size is the slider's position taken as one byte.
    const auto size = static_cast<std::uint8_t>(c.Host.SliderPosition());
    c.Host.PictureChanged(BallAt(B, picture, c.At, size, c.Drag.StrokeButton, c.Host.PenSwatch(),
                                 c.Host.BrushSwatch()));
}

// ---- fill, picker, magnifier, text ------------------------------------------------------------

void FillPress(ToolCall& c) {
    Bitmap& picture = c.Host.Picture();
    FillAt(picture, c.At);
    // The filled area's extent is not known here, so the whole picture counts as changed.
    // IsDrawing stays false, so moves after the press do not fill again.
    c.Host.PictureChanged({0, 0, picture.Width(), picture.Height()});
}

void PickerHover(ToolCall& c) {
    c.Host.ShowColor(PickColor(c.Host.Picture(), c.At));
}

// No drag is under way here, so ToolMove runs PickerHover, which refreshes the shown colour at the
// press point before it is read back. Left gives it to the pen and right to the brush; the middle
// button only shows it.
void PickerPress(ToolCall& c) {
    ToolMove(c.Tool, c.Drag, c.Host, c.At);
    if (c.Button == MouseButton::Left) c.Host.SetPenColor(c.Host.ShownColor());
    if (c.Button == MouseButton::Right) c.Host.SetBrushColor(c.Host.ShownColor());
}

void ZoomPress(ToolCall& c) {
    // Left steps the zoom in; either other button steps it out.
    c.Host.SetZoomText(SteppedZoomText(c.Host.ZoomText(), c.Button == MouseButton::Left));
}

void TextPress(ToolCall& c) {
    c.Host.PlaceText(c.At);
}

// ---- rubber band: ellipse, rectangle, crop ----------------------------------------------------

bool BandIsEllipse(ToolId tool) {
    return Tool(tool).Band == BandShape::Ellipse;
}

// Nothing is drawn at the press: the first BandMove draws the band. Right and Bottom still hold
// the previous band's values until then, which is why the panel text is asked for with pressOnly.
void StartBand(ToolCall& c, PenStyle pen) {
    DrawState& st = c.Host.Picture().State();
    st.Pen.Style = pen;
    st.Brush.Style = BrushStyle::Clear;
    c.Drag.RubberBandBackup.Make();
    c.Drag.RubberBandRect.Left = c.At.X;
    c.Drag.RubberBandRect.Top = c.At.Y;
    c.Drag.BandMoved = false;
    c.Host.SetPanelText(3, BandText(c.Drag.RubberBandRect, true));
    c.Drag.IsDrawing = true;
}

void ShapePress(ToolCall& c) {
    StartBand(c, PenStyle::Solid);
}

// The crop's band is dotted.
void CropPress(ToolCall& c) {
    StartBand(c, PenStyle::Dot);
}

void ShowDirty(ToolHost& host, const std::vector<Rect>& dirty) {
    for (const Rect& r : dirty) host.PictureChanged(r);
}

// The order matters: the old outline is wiped first, then the pixels under the new one are saved,
// then the new one is drawn. Saving before restoring would store pixels of the old band as if they
// belonged to the picture.
void BandMove(ToolCall& c) {
    if (!c.Drag.RubberBandBackup.Made()) return;
    Bitmap& picture = c.Host.Picture();
    std::vector<Rect> dirty;
    c.Drag.RubberBandBackup.Restore(picture, dirty);
    Rect& band = c.Drag.RubberBandRect;
    band.Right = c.At.X;
    band.Bottom = c.At.Y;
    c.Drag.BandMoved = true;
    c.Host.SetPanelText(3, BandText(band, false));
    DrawState& st = picture.State();
    st.Brush.Style = BrushStyle::Clear;
    st.Pen.Mode = PenMode::NotXor;
    // Save covers a one-pixel outline, so a wider pen would leave traces that Restore could not
    // wipe.
    st.Pen.Width = 1;
    const bool ellipse = BandIsEllipse(c.Tool);
    c.Drag.RubberBandBackup.Save(picture, band, ellipse, dirty);
    Canvas canvas(picture);
    if (ellipse)
        canvas.Ellipse(band);
    else
        canvas.Rectangle(band);
    // The list now holds the rectangles of both the wiped and the new outline, so one pass
    // repaints both.
    ShowDirty(c.Host, dirty);
}

// Steps shared by the shapes' and the crop's release: the band goes, and a click without a move
// keeps nothing of it.
bool EndBand(ToolCall& c) {
    c.Host.SetPanelText(3, std::string());
    std::vector<Rect> dirty;
    c.Drag.RubberBandBackup.Restore(c.Host.Picture(), dirty);
    ShowDirty(c.Host, dirty);
    return c.Drag.BandMoved;
}

void ShapeRelease(ToolCall& c) {
    // A release can arrive with no band: press left, press right, release left, release right. The
    // right press was ignored and the left release ended the drag, so the last release gets this
    // far and must draw nothing.
    if (!c.Drag.RubberBandBackup.Made()) return;
    Bitmap& picture = c.Host.Picture();
    // The band is wiped before the final shape is drawn, so the shape lands on the original
    // pixels. Its corner is the point of the last move, not the point of the release.
    if (EndBand(c)) {
        DrawState& st = picture.State();
        st.Brush.Color = c.Host.BrushSwatch();
        st.Pen.Color = c.Host.PenSwatch();
        // With no style chosen, the solid pen from the press and the clear brush from the moves
        // stay in force.
        if (auto s = c.Host.ShapePenStyle()) st.Pen.Style = *s;
        if (auto s = c.Host.ShapeBrushStyle()) st.Brush.Style = *s;
        // BandMove left the pen in not-xor mode; the final shape has to be drawn in plain colour.
        st.Pen.Mode = PenMode::Copy;
        st.Pen.Width = 1;
        const Rect& band = c.Drag.RubberBandRect;
        Canvas canvas(picture);
        if (BandIsEllipse(c.Tool))
            canvas.Ellipse(band);
        else
            canvas.Rectangle(band);
        // The band may have been dragged up or left, so its corners are sorted for the host: from
        // (30, 40) to (10, 5) gives 10, 5, 30, 40.
        c.Host.PictureChanged({std::min(band.Left, band.Right), std::min(band.Top, band.Bottom),
                               std::max(band.Left, band.Right), std::max(band.Top, band.Bottom)});
    }
    c.Drag.RubberBandBackup.Release();
}

void CropRelease(ToolCall& c) {
    if (!c.Drag.RubberBandBackup.Made()) return;
    Bitmap& picture = c.Host.Picture();
    const bool moved = EndBand(c);
    // Runs after EndBand has put the pixels back, so no trace of the dotted band gets into the
    // cropped picture.
    if (moved) CropTo(picture, c.Drag.RubberBandRect);
    picture.State().Pen.Mode = PenMode::Copy;
    c.Drag.RubberBandBackup.Release();
    if (moved) c.Host.PictureResized();
}

// ---- the table --------------------------------------------------------------------------------

// The colour ball reads the size as a signed byte: its slider stops at 127.
constexpr ToolInfo kTools[] = {
    {ToolId::tlArrow, "ToolButton4", "Nic1", "Nic  [:-)]", "Strzałka", "Strzałka", "tool-arrow",
     kArrowCursor, OptionPanel::None, "", 0, 255, false, false, BandShape::None, nullptr, nullptr,
     nullptr, nullptr},
    {ToolId::tlCrop, "ToolButton44", "Ucinanie1", "Ucinanie", "Utnij",
     "Ucina niezaznaczony fragment", "tool-crop", 11, OptionPanel::None, "", 0, 255, false, true,
     BandShape::Rectangle, CropPress, BandMove, nullptr, CropRelease},
    {ToolId::tlZoom, "ToolButton10", "Lupa1", "Lupa", "Lupa", "Lupa", "tool-magnifier", 7,
     OptionPanel::None, "", 0, 255, false, false, BandShape::None, ZoomPress, nullptr, nullptr,
     nullptr},
    {ToolId::tlBrush, "ToolButton5", "Pdzel1", "Pędzel", "Pędzel", "Pędzel", "tool-brush", 2,
     OptionPanel::PenSize, "Pen Size:", 10, 255, true, true, BandShape::None, BrushPress, LineMove,
     nullptr, nullptr},
    {ToolId::tlPencil, "ToolButton6", "Owek1", "Ołówek", "Ołówek", "Ołówek", "tool-pencil", 8,
     OptionPanel::None, "", 1, 255, true, true, BandShape::None, PencilPress, LineMove, nullptr,
     nullptr},
    {ToolId::tlAirbrush, "ToolButton14", "Areograf1", "Aerograf", "Aerograf", "Aerograf",
     "tool-airbrush", 1, OptionPanel::PenSize, "Aero Size:", 20, 255, false, true, BandShape::None,
     SprayPress, SprayMove, nullptr, nullptr},
    {ToolId::tlFill, "ToolButton7", "Wypenianie1", "Wypełnianie", "Wypełnienie kolorem",
     "Wypełnienie kolorem", "tool-fill", 10, OptionPanel::None, "", 0, 255, false, true,
     BandShape::None, FillPress, nullptr, nullptr, nullptr},
    {ToolId::tlEraser, "ToolButton9", "Gumka1", "Gumka", "Gumka", "Gumka", "tool-eraser", 6,
     OptionPanel::PenSize, "Gum Size:", 50, 255, true, true, BandShape::None, ErasePress, EraseMove,
     nullptr, nullptr},
    {ToolId::tlPicker, "ToolButton11", "Pobierzkolor1", "Pobierz kolor", "Pobierz kolor",
     "Pobierz kolor", "tool-picker", 9, OptionPanel::None, "", 0, 255, false, false,
     BandShape::None, PickerPress, nullptr, PickerHover, nullptr},
    {ToolId::tlText, "ToolButton13", "Tekst1", "Tekst", "Tekst", "Tekst", "tool-text", 5,
     OptionPanel::None, "", 0, 255, false, true, BandShape::None, TextPress, nullptr, nullptr,
     nullptr},
    {ToolId::tlEllipse, "ToolButton8", "KoolubElipsa1", "Koło lub Elipsa", "Koło lub Elipsa",
     "Koło lub Elipsa", "tool-ellipse", 3, OptionPanel::ElipRect, "", 0, 255, false, true,
     BandShape::Ellipse, ShapePress, BandMove, nullptr, ShapeRelease},
    {ToolId::tlRectangle, "ToolButton12", "KwadratlubProstokt1", "Kwadrat lub Prostokąt",
     "Kwadrat lub Prostokąt", "Kwadrat lub Prostokąt", "tool-rectangle", 4, OptionPanel::ElipRect,
     "", 0, 255, false, true, BandShape::Rectangle, ShapePress, BandMove, nullptr, ShapeRelease},
    {ToolId::tlBallGrey, "ToolButton43", "KulkaCzanobiaa1", "Kulka [Czano Biała]",
     "Kulka [Biało czarna]", "Kulka [Biało czarna]", "tool-ball-bw", kCrossCursor,
     OptionPanel::PenSize, "Bulb Size:", 12, 255, false, true, BandShape::None, BallPress,
     BallMove<Ball::Grey>, nullptr, nullptr},
    {ToolId::tlBallColour, "ToolButton45", "KulkaDowolnekolory1", "Kulka [Dowolne kolory]",
     "Kulka [Dowolny kolor]", "Kulka [Dowolny kolor]", "tool-ball-color", kCrossCursor,
     OptionPanel::PenSize, "Bulb Size:", 12, 127, false, true, BandShape::None, BallPress,
     BallMove<Ball::Colour>, nullptr, nullptr},
};

// Row of each id, checked at compile time: every id has exactly one row.
constexpr std::array<int, kToolCount> RowsById() {
    std::array<int, kToolCount> rows{};
    // A row of -1 marks an id that the table lacks; the assertion below looks for it.
    for (int& r : rows) r = -1;
    int i = 0;
    for (const ToolInfo& t : kTools) rows[static_cast<std::size_t>(t.Id)] = i++;
    return rows;
}
// The table is in toolbar order, not enum order: tlCrop is 13 in the enum but sits in row 1.
constexpr std::array<int, kToolCount> kRowOf = RowsById();
static_assert(std::size(kTools) == kToolCount);
// With as many rows as ids, a duplicated id must leave another without a row, so this check
// catches both mistakes.
static_assert([] {
    for (int r : kRowOf)
        if (r < 0) return false;
    return true;
}());

constexpr PenStyleItem kPenStyleItems[] = {
    {"Clear", PenStyle::Clear},     {"Dash", PenStyle::Dash},
    {"DashDot", PenStyle::DashDot}, {"DashDotDot", PenStyle::DashDotDot},
    {"Dot", PenStyle::Dot},         {"InsideFrame", PenStyle::InsideFrame},
    {"Solid", PenStyle::Solid},
};
constexpr BrushStyleItem kBrushStyleItems[] = {
    {"BDiagonal", BrushStyle::BDiagonal}, {"Clear", BrushStyle::Clear},
    {"Cross", BrushStyle::Cross},         {"DiagCross", BrushStyle::DiagCross},
    {"FDiagonal", BrushStyle::FDiagonal}, {"Horizontal", BrushStyle::Horizontal},
    {"Solid", BrushStyle::Solid},         {"Vertical", BrushStyle::Vertical},
};

// Arguments the format does not use are ignored, so two-number texts leave c and d at 0. The
// longest text here, four full-length ints in BandText, takes 56 characters and fits.
std::string Format(const char* format, int a, int b, int c = 0, int d = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

} // namespace

std::span<const ToolInfo> Tools() {
    return kTools;
}

const ToolInfo& Tool(ToolId id) {
    // A value outside the enum makes at() throw std::out_of_range instead of reading past the
    // table.
    return kTools[kRowOf.at(static_cast<std::size_t>(id))];
}

std::span<const PenStyleItem> PenStyleItems() {
    return kPenStyleItems;
}

std::span<const BrushStyleItem> BrushStyleItems() {
    return kBrushStyleItems;
}

Point ImagePoint(int x, int y, double zoom) {
    // At zoom 2, x = 5 gives 2.5 and becomes 2, while x = 7 gives 3.5 and becomes 4. The zoom must
    // not be zero.
    return {static_cast<int>(Round(x / zoom)), static_cast<int>(Round(y / zoom))};
}

std::string BandText(const Rect& band, bool pressOnly) {
    if (pressOnly) return Format("(%d, %d) -> (0, 0)", band.Left, band.Top);
    return Format("(%d, %d) -> (%d, %d)", band.Left, band.Top, band.Right, band.Bottom);
}

void ToolPress(ToolId tool, DragState& drag, ToolHost& host, Point at, MouseButton button) {
    const ToolInfo& t = Tool(tool);
    if (!t.Press) return;
    // A second button while a drag is under way is left out, and so is its release: the drag goes
    // on with the button that started it.
    if (drag.IsDrawing) return;
    if (t.TakesSnapshot) {
        // Taken before the action runs, so the snapshot holds the picture as it was before the
        // press.
        host.TakeUndoSnapshot();
        host.SetModified();
    }
    // Set before the action, because a press action may call ToolMove, which builds its own call
    // from DragButton.
    drag.DragButton = button;
    ToolCall call{tool, drag, host, at, button};
    try {
        t.Press(call);
    } catch (...) {
        // Without this a failed press would leave the drag open, and the next press would be
        // ignored.
        drag.IsDrawing = false;
        drag.RubberBandBackup.Release();
        throw;
    }
}

// Also called by the press actions to perform a first move. The position is shown for each tool,
// even one with neither a Move nor a Hover action.
void ToolMove(ToolId tool, DragState& drag, ToolHost& host, Point at) {
    host.SetPanelText(1, Format("%d x %d", at.X, at.Y));
    const ToolInfo& t = Tool(tool);
    if (ToolAction action = drag.IsDrawing ? t.Move : t.Hover) {
        ToolCall call{tool, drag, host, at, drag.DragButton};
        action(call);
    }
}

void ToolRelease(ToolId tool, DragState& drag, ToolHost& host, Point at, MouseButton button) {
    // Only the button that began the drag can end it. With no drag under way the release passes
    // through, and the band tools check for their backup themselves.
    if (drag.IsDrawing && button != drag.DragButton) return;
    // Cleared before the action runs, so the drag is over even if the action throws.
    drag.IsDrawing = false;
    ToolCall call{tool, drag, host, at, button};
    try {
        if (ToolAction release = Tool(tool).Release) release(call);
    } catch (...) {
        drag.RubberBandBackup.Release();
        drag.StrokeButton = 2;
        throw;
    }
    // Back to 2, the value for which no stroke draws, until the next StartStroke.
    drag.StrokeButton = 2;
}

} // namespace rasto
