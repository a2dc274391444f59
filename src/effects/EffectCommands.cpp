#include "EffectCommands.h"

#include "raster/Canvas.h"
#include "raster/Error.h"

#include <algorithm>
#include <utility>

namespace rasto {

namespace {

// A routine of the picture alone, and one that draws lines of spacing 1 in the pen colour.
template <Bitmap (*Routine)(const Bitmap&, const Progress&)>
Bitmap Run(const Bitmap& s, const EffectInputs&, const Progress& p) {
    return Routine(s, p);
}
template <Bitmap (*Routine)(const Bitmap&, std::uint8_t, TColor, const Progress&)>
Bitmap RunLines(const Bitmap& s, const EffectInputs& in, const Progress& p) {
    return Routine(s, 1, in.PenColor, p);
}

// Whether drawing a picture onto a device-format bitmap and back gives every pixel back as it was,
// and a colour written in between as the picture's own format would store it: true of 24 and 16
// bits and the device format, and of a palette whose 2^bits entries are all different colours.
bool DeviceRoundTripIsExact(const Bitmap& b) {
    PixelFormat f = b.Format();
    if (f == PixelFormat::Bit24 || f == PixelFormat::Bit16 || f == PixelFormat::Device) return true;
    if (!IsIndexed(f)) return false;
    Palette p = b.GetPalette();
    if (p.size() != (std::size_t(1) << b.BitsPerPixel())) return false;
    std::sort(p.begin(), p.end());
    return std::adjacent_find(p.begin(), p.end()) == p.end();
}

// The noise command works on a white device-format bitmap T: the picture is drawn onto T, Noise
// runs on T, and T is drawn back (the command's Draw placement). Where that round trip is exact,
// Noise runs on a copy of the picture itself: the same pixels without two conversions of the
// whole picture.
Bitmap RunNoise(const Bitmap& s, const EffectInputs&, const Progress& p) {
    bool direct = DeviceRoundTripIsExact(s);
    Bitmap work = direct ? s : Bitmap(s.Width(), s.Height());
    if (!direct) Canvas(work).Draw(0, 0, s);
    Noise(work, 6000);
    if (p) p(s.Height(), s.Height());
    return work;
}

// D := R. The result is handed over rather than copied; the document keeps its own drawing state,
// as Assign would leave it.
void TakePicture(Bitmap& picture, Bitmap&& result) {
    DrawState state = picture.State();
    picture = std::move(result);
    picture.State() = state;
}

using P = EffectPlacement;
using V = EffectVariant;
using M = EffectMenu;

// In the order of ToolBar2.
constexpr EffectCommand kRows[] = {
    {"ToolButton2", "Blur", "Lekkie rozmycie", "Blur1", "&Blur", "", "Processing... [Blur]", "blur",
     "Blur", M::Effects, false, P::Replace, V::Plain, Run<Blur>},
    {"ToolButton24", "Blur More", "Duże rozmycie", "BlurMore1", "Blur &More", "",
     "Processing... [Blur More]", "blur-more", "BlurMore", M::Effects, false, P::Replace, V::Plain,
     Run<BlurMore>},
    {"ToolButton51", "Noise", "Efekt \"Noise\"", "Noise1", "Noise", "", "Processing... [Noise]",
     "noise", "Noise", M::Effects, true, P::Draw, V::Plain, RunNoise},
    {"ToolButton26", "Light", "Rozjaśnienie obrazka", "Light1", "&Light", "Ctrl+L",
     "Processing... [Light]", "light", "Light", M::Effects, true, P::Draw, V::Plain, Run<Light>},
    {"ToolButton27", "Dark", "Zciemnienie obrazka", "Dark1", "&Dark", "Ctrl+D",
     "Processing... [Dark]", "dark", "Dark", M::Effects, false, P::Draw, V::Plain, Run<Dark>},
    {"ToolButton28", "Negatyw", "Wykonanie negatywu obrazka", "Negatyw1", "&Negatyw", "",
     "Processing... [Negative]", "negative", "Negative", M::Effects, true, P::Replace, V::Plain,
     Run<Negative>},
    {"ToolButton31", "Usuń czerwień", "Usuwa kolor czerwony z obrazka", "Usuczerwie1",
     "Usuń &czerwień", "", "Processing... [Remove Red]", "remove-red", "RemoveRed", M::Effects,
     true, P::Replace, V::Plain, Run<RemoveRed>},
    {"ToolButton32", "Usuń zieleń", "Usuwa kolor zielony z obrazka", "Usuziele1", "Usuń &zieleń",
     "", "Processing... [Remove Green]", "remove-green", "RemoveGreen", M::Effects, false,
     P::Replace, V::Plain, Run<RemoveGreen>},
    {"ToolButton33", "Usuń niebieski", "Usuwa kolor niebieski z obrazka", "Usubkit1",
     "Usuń niebie&ski", "", "Processing... [Remove Blue]", "remove-blue", "RemoveBlue", M::Effects,
     false, P::Replace, V::Plain, Run<RemoveBlue>},
    {"ToolButton35", "Odbicie w Pionie", "Odbicie lustrzane w pionie", "OdbicielustrzanewPionie1",
     "&Odbicie lustrzane w Pionie", "", "Processing... [BoundPion]", "flip-vertical",
     "FlipVertical", M::Effects, true, P::Replace, V::Plain, Run<FlipVertical>},
    {"ToolButton36", "Odbicie w Poziomie", "Odbicie lustrzane w poziomie",
     "OdbicielustrzanewPoziomie1", "Odbic&ie lustrzane w Poziomie", "", "Processing... [BoundPoz]",
     "flip-horizontal", "FlipHorizontal", M::Effects, false, P::Replace, V::Plain,
     Run<FlipHorizontal>},
    {"ToolButton38", "Stary Telewizor", "Efekt starego telewizora", "StaryTelewizor1",
     "St&ary Telewizor", "", "Processing... [OldTV]", "old-tv", "OldTV", M::Effects, true,
     P::Replace, V::Plain, Run<OldTV>},
    {"ToolButton40", "Obrót w lewo o 90 stopni", "Obrót w lewo o 90 stopni", "WLewoo90sopni1",
     "W &lewo o 90 sopni", "", "Processing... [RotateLeft90]", "rotate-left", "RotateLeft90",
     M::Rotate, true, P::Replace, V::Rotation, Run<RotateLeft90>},
    {"ToolButton41", "Obrót w prawo o 90 stopni", "Obrót w prawo o 90 stopni", "Wlewoo90sopni2",
     "W pra&wo o 90 sopni", "", "Processing... [RotateRight90]", "rotate-right", "RotateRight90",
     M::Rotate, false, P::Replace, V::Rotation, Run<RotateRight90>},
    {"ToolButton54", "", "", "Poziomelinie1", "Poziome linie", "", "Processing... [PozLine]",
     "hlines", "HorizontalLines", M::Effects, true, P::Replace, V::Plain,
     RunLines<HorizontalLines>},
    {"ToolButton55", "", "", "Pionowelinie1", "Pionowe linie", "", "Processing... [PioLine]",
     "vlines", "VerticalLines", M::Effects, false, P::Replace, V::Plain, RunLines<VerticalLines>},
};

} // namespace

constinit const std::span<const EffectCommand> kEffectCommands = kRows;

const EffectCommand* FindEffectByCliName(std::string_view name) {
    for (const auto& c : kEffectCommands)
        if (name == c.CliName) return &c;
    return nullptr;
}

const EffectCommand* FindEffectByButton(std::string_view button) {
    for (const auto& c : kEffectCommands)
        if (button == c.Button) return &c;
    return nullptr;
}

const DepthCommand* FindDepthByCliName(std::string_view name) {
    for (const auto& c : kDepthCommands)
        if (name == c.CliName) return &c;
    return nullptr;
}

void ApplyEffect(const EffectCommand& command, Bitmap& picture, const EffectInputs& inputs,
                 const Progress& progress) {
    Bitmap result = command.Routine(picture, inputs, progress);
    if (command.Placement == EffectPlacement::Draw) {
        Canvas(picture).Draw(0, 0, result);
        return;
    }
    TakePicture(picture, std::move(result));
}

void SetColorDepth(Bitmap& picture, PixelFormat format) {
    picture.SetPixelFormat(format);
}

void ClearPicture(Bitmap& picture, TColor brushColor) {
    // A new device-format bitmap starts white, but every pixel is filled at once.
    Bitmap blank(picture.Width(), picture.Height(), PixelFormat::Device);
    FillBitmap(blank, brushColor);
    TakePicture(picture, std::move(blank));
}

} // namespace rasto
