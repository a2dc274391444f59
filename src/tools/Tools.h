// The painting tools: their ids, one table of what the window shows for each tool and what each
// does with a press, a move and a release, and the drag state they share.
//
// The window maps the pointer to image pixels (ImagePoint) and calls ToolPress, ToolMove and
// ToolRelease with the selected tool; everything the tools need from the window around the
// picture (the undo snapshot, the swatches, the status bar, the zoom) comes through ToolHost, so
// the same code runs under the editor and under tests. Points may lie outside the picture (the
// window keeps the mouse from press to release); the canvas clips them.
//
// Nothing here throws but std::bad_alloc (the undo snapshot, a crop); after one the drag is over.
#pragma once

#include "raster/Bitmap.h"
#include "raster/DrawState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rasto {

enum class ToolId : std::uint8_t {
    tlArrow,
    tlZoom,
    tlBrush,
    tlPencil,
    tlAirbrush,
    tlFill,
    tlEraser,
    tlPicker,
    tlText,
    tlEllipse,
    tlRectangle,
    tlBallGrey,
    tlBallColour,
    tlCrop,
};
inline constexpr int kToolCount = 14;

// The mouse button of a press or release, numbered as StrokeButton holds it.
enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// The floating option panel a tool shows (the other one is hidden).
enum class OptionPanel { None, PenSize, ElipRect };

// The outline of a tool's rubber band, and the shape its release draws.
enum class BandShape : std::uint8_t { None, Rectangle, Ellipse };

// The two balls: shades of grey, or from one swatch's colour to the other's.
enum class Ball : std::uint8_t { Grey, Colour };

// Cursors of the image besides the tool cursor slots 1 to 11.
inline constexpr int kArrowCursor = 0;
inline constexpr int kCrossCursor = -1;

// The pixels under the rubber band. The band is drawn in not-xor over the picture; before it is
// drawn the pixels of its outline are saved here, and putting them back wipes it out, exactly as
// drawing back a copy of the whole picture taken at the press would, at the cost of the outline
// alone.
class BandBackup {
public:
    bool Made() const { return FMade; }
    void Make();
    void Release();
    // Saves the pixels that a one-pixel outline of `box` will write; the rectangles they lie in
    // are added to `dirty`.
    void Save(const Bitmap& picture, const Rect& box, bool ellipse, std::vector<Rect>& dirty);
    // Puts the saved pixels back and forgets them; the changed rectangles are added to `dirty`.
    void Restore(Bitmap& picture, std::vector<Rect>& dirty);

private:
    struct Run {
        int Y, X0, X1;
    };
    void Cover(std::vector<Rect>& dirty) const;
    std::vector<Run> FRuns;
    std::vector<std::uint32_t> FPixels;
    bool FMade = false;
};

// One set for the whole program, shared by all documents.
struct DragState {
    bool IsDrawing = false;
    std::uint8_t StrokeButton = 2; // 0 left, 1 right, 2 middle: no stroke draws for 2
    Rect RubberBandRect;           // press point, then the point of the last move; not normalised
    BandBackup RubberBandBackup;   // made at the band's press, released at its release

    MouseButton DragButton = MouseButton::Left; // the button whose release ends the drag
    bool BandMoved = false;                     // a move came between the band's press and release
    bool BallRoundTripDone = false;             // see BallRoundTrip
};

// What the tools need from the window that shows the picture.
class ToolHost {
public:
    virtual ~ToolHost() = default;

    virtual Bitmap& Picture() = 0;
    // The undo snapshot of the picture, and the document's modified flag.
    virtual void TakeUndoSnapshot() = 0;
    virtual void SetModified() = 0;
    // The picture changed within `dirty` (image pixels, right and bottom excluded).
    virtual void PictureChanged(const Rect& dirty) = 0;
    // The picture changed size (the crop): its true size and the display follow it.
    virtual void PictureResized() = 0;
    virtual void SetPanelText(int panel, const std::string& text) = 0;

    // The pen and brush swatches, and their setters, which also set the active document's colours.
    virtual TColor PenSwatch() const = 0;
    virtual TColor BrushSwatch() const = 0;
    virtual void SetPenColor(TColor color) = 0;
    virtual void SetBrushColor(TColor color) = 0;
    // The hover swatch and its three labels.
    virtual void ShowColor(TColor color) = 0;
    virtual TColor ShownColor() const = 0;

    // The size slider's position.
    virtual int SliderPosition() const = 0;
    // The styles chosen for the final shape; none when the list's text matches no item.
    virtual std::optional<PenStyle> ShapePenStyle() const = 0;
    virtual std::optional<BrushStyle> ShapeBrushStyle() const = 0;

    // The document's zoom factor as text ("1,5"); setting it sizes the display and shows it.
    virtual std::string ZoomText() const = 0;
    virtual void SetZoomText(const std::string& text) = 0;

    // The text tool's press: asks for the text and puts it at `at`. The text tool's side of the
    // window fills this in; until it does, the press (after its undo snapshot) puts nothing.
    virtual void PlaceText(Point at) { (void)at; }
};

// One call of a tool's action.
struct ToolCall {
    ToolId Tool;
    DragState& Drag;
    ToolHost& Host;
    Point At;
    MouseButton Button;
};
using ToolAction = void (*)(ToolCall&);

struct ToolInfo {
    ToolId Id;
    const char* Button;   // the button of ToolBar3
    const char* MenuItem; // the item of the "&Narzędzia" menu
    const char* Caption;
    const char* ShortHint;
    const char* LongHint;
    const char* Picture; // of the button and the menu item: resources/icons/<Picture>.svg
    int Cursor;          // slot 1 to 11, kArrowCursor or kCrossCursor
    OptionPanel Panel;
    const char* PanelCaption; // OCapt's caption when the PenSize panel shows
    int SliderDefault;        // 0: the slider stays where it is
    int SliderMaximum;        // the slider's maximum while the tool is selected
    bool SizeIsPenWidth;      // the slider's position goes to the pen at every selection
    bool TakesSnapshot;       // a press takes the undo snapshot and marks the document modified
    BandShape Band;
    ToolAction Press;   // none: the press does nothing
    ToolAction Move;    // while IsDrawing; none: the move only shows the position
    ToolAction Hover;   // a move while no drag is under way, after the position is shown
    ToolAction Release; // none: the release only ends the drag
};

// Every tool, in the order of ToolBar3 (top to bottom) and of the menu.
std::span<const ToolInfo> Tools();
const ToolInfo& Tool(ToolId id);

// The items of the shape panel's two lists, index 0 first, and the style each gives.
struct PenStyleItem {
    const char* Text;
    PenStyle Style;
};
struct BrushStyleItem {
    const char* Text;
    BrushStyle Style;
};
std::span<const PenStyleItem> PenStyleItems();
std::span<const BrushStyleItem> BrushStyleItems();

// The image pixel under a pointer position of the zoomed display: each coordinate divided by the
// zoom and rounded, a half to the even neighbour. Not clipped to the picture.
Point ImagePoint(int x, int y, double zoom);

// The document window's mouse on the picture, in image pixels.
void ToolPress(ToolId tool, DragState& drag, ToolHost& host, Point at, MouseButton button);
void ToolMove(ToolId tool, DragState& drag, ToolHost& host, Point at);
void ToolRelease(ToolId tool, DragState& drag, ToolHost& host, Point at, MouseButton button);

// ---- what the tools do to a picture -----------------------------------------------------------

// Brush and pen styles solid.
void SolidStyles(Bitmap& picture);

// The pencil's pixel at the press: the pen colour for the left button, the brush colour for the
// right one, nothing for the middle one.
Rect PencilDot(Bitmap& picture, Point at, MouseButton button);
// Brush and pencil: a line from the pen position with the pen (0), with the brush colour (1), or
// nothing but the pen position (2). Returns the rectangle that may have changed.
Rect StrokeTo(Bitmap& picture, Point to, std::uint8_t strokeButton);
// Eraser: a line from the pen position in the brush swatch's colour; the pen colour then becomes
// the pen swatch's.
Rect EraseTo(Bitmap& picture, Point to, TColor penSwatch, TColor brushSwatch);
// Airbrush: 4 * (size / 2 + 1) pixels of the program's generator around `at`, in the pen colour
// (0) or the brush colour (1); nothing and no draw for 2.
Rect Spray(Bitmap& picture, Point at, int size, std::uint8_t strokeButton);

// The balls paint onto a default-format copy of the picture that is then drawn back. Drawing back
// stores every pixel as the nearest colour of the picture's format (an index of a palette that
// holds a colour twice becomes the first one, the fourth byte of a 32-bit pixel becomes 0); the
// whole picture goes that way once, at the first ball of a drag, and every ball after it only
// through the rectangle it covers, which gives the same pixels.
void BallRoundTrip(Bitmap& picture);
// One ball at `at`, within the rectangle it covers.
Rect BallAt(Ball ball, Bitmap& picture, Point at, int size, std::uint8_t strokeButton,
            TColor penSwatch, TColor brushSwatch);

// Flood fill from `at` with the pen colour over the pixels of the start colour.
void FillAt(Bitmap& picture, Point at);
// The colour under the pointer; white outside the picture.
TColor PickColor(const Bitmap& picture, Point at);
// Keeps the rectangle from the smaller to the larger corner (the larger excluded), in the
// picture's own format; pixels outside the old picture become white.
void CropTo(Bitmap& picture, const Rect& band);

// The magnifier's next zoom factor, 0.5 steps between 0.5 and 8, as text with a decimal comma.
std::string SteppedZoomText(const std::string& zoom, bool in);

// Panel 3 while a rubber band is under way.
std::string BandText(const Rect& band, bool pressOnly);

} // namespace rasto
