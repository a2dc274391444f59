#include "EffectCommands.h"

#include "raster/Canvas.h"
#include "raster/Error.h"

#include <algorithm>
#include <utility>

namespace rasto {

namespace {

using Out = EffectOutput;

// Makes `keep` a copy of the picture as it is.
void Keep(Bitmap* keep, const Bitmap& picture) {
    if (keep) keep->Assign(picture);
}

// Gives `keep` the picture's size, format and palette, for the routine to fill with its rows
// (every byte of them: its bytes are not made zero first); null when it has been filled already.
Bitmap* ShapeLike(Bitmap* keep, const Bitmap& picture) {
    if (!keep) return nullptr;
    if (!(keep->Width() == picture.Width() && keep->Height() == picture.Height() &&
          keep->Format() == picture.Format())) {
        *keep = Bitmap(); // the old buffer goes before the new one comes
        *keep = Bitmap::Unfilled(picture.Width(), picture.Height(), picture.Format());
    }
    keep->SetPalette(picture.GetPalette());
    if (keep->GetPalette() == picture.GetPalette()) return keep;
    Keep(keep, picture);
    return nullptr;
}

// The adapters of the table: routines in place that copy each row into `keep` as they go (with
// the row's own arguments after the picture; one of them drawing lines of spacing 1 in the pen
// colour), the other lines routine, and the routines that write their result into the spare;
// these two take `keep` as a whole copy first.
template <auto Routine, auto... Arguments>
Out RowByRow(Bitmap& picture, Bitmap&, Bitmap* keep, const EffectInputs&, const Progress& p) {
    Routine(picture, Arguments..., p, ShapeLike(keep, picture));
    return Out::Picture;
}
template <void (*Routine)(Bitmap&, std::uint8_t, TColor, const Progress&, Bitmap*)>
Out LinesRowByRow(Bitmap& picture, Bitmap&, Bitmap* keep, const EffectInputs& in,
                  const Progress& p) {
    Routine(picture, 1, in.PenColor, p, ShapeLike(keep, picture));
    return Out::Picture;
}
template <void (*Routine)(Bitmap&, std::uint8_t, TColor, const Progress&)>
Out Lines(Bitmap& picture, Bitmap&, Bitmap* keep, const EffectInputs& in, const Progress& p) {
    Keep(keep, picture);
    Routine(picture, 1, in.PenColor, p);
    return Out::Picture;
}
template <void (*Routine)(const Bitmap&, Bitmap&, const Progress&)>
Out IntoSpare(Bitmap& picture, Bitmap& spare, Bitmap* keep, const EffectInputs&,
              const Progress& p) {
    Keep(keep, picture);
    Routine(picture, spare, p);
    return Out::Spare;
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

// The noise command works on a white device-format bitmap T (the spare): the picture is drawn
// onto T, Noise runs on T, and T is drawn back (the command's Draw placement). Where that round
// trip is exact, drawing the noisy picture back changes nothing more than Noise itself, so Noise
// runs on the picture: the same pixels without two conversions of the whole picture.
Out RunNoise(Bitmap& picture, Bitmap& spare, Bitmap* keep, const EffectInputs&, const Progress& p) {
    Keep(keep, picture);
    const int w = picture.Width(), h = picture.Height();
    Out out = Out::Picture;
    if (DeviceRoundTripIsExact(picture)) {
        Noise(picture, 6000);
    } else {
        if (spare.Width() == w && spare.Height() == h && spare.Format() == PixelFormat::Device) {
            FillBitmap(spare, clWhite);
        } else {
            spare = Bitmap(); // the old buffer goes before the new one comes
            spare = Bitmap(w, h);
        }
        Canvas(spare).Draw(0, 0, picture);
        Noise(spare, 6000);
        out = Out::Spare;
    }
    if (p) p(h, h);
    return out;
}

// D := R by exchanging the two buffers; the document keeps its own drawing state, as Assign
// would leave it.
void TakePicture(Bitmap& picture, Bitmap& result) {
    std::swap(picture.State(), result.State());
    std::swap(picture, result);
}

using P = EffectPlacement;
using V = EffectVariant;
using M = EffectMenu;

// In the order of ToolBar2.
constexpr EffectCommand kRows[] = {
    {"ToolButton2", "Blur", "Lekkie rozmycie", "Blur1", "&Blur", "", "Processing... [Blur]", "blur",
     "Blur", M::Effects, false, P::Replace, V::Plain, RowByRow<BlurInPlace, BlurNeighbours::Edge>},
    {"ToolButton24", "Blur More", "Duże rozmycie", "BlurMore1", "Blur &More", "",
     "Processing... [Blur More]", "blur-more", "BlurMore", M::Effects, false, P::Replace, V::Plain,
     RowByRow<BlurInPlace, BlurNeighbours::Ring>},
    {"ToolButton51", "Noise", "Efekt \"Noise\"", "Noise1", "Noise", "", "Processing... [Noise]",
     "noise", "Noise", M::Effects, true, P::Draw, V::Plain, RunNoise},
    {"ToolButton26", "Light", "Rozjaśnienie obrazka", "Light1", "&Light", "Ctrl+L",
     "Processing... [Light]", "light", "Light", M::Effects, true, P::Draw, V::Plain,
     RowByRow<LightInPlace>},
    {"ToolButton27", "Dark", "Zciemnienie obrazka", "Dark1", "&Dark", "Ctrl+D",
     "Processing... [Dark]", "dark", "Dark", M::Effects, false, P::Draw, V::Plain,
     RowByRow<DarkInPlace>},
    {"ToolButton28", "Negatyw", "Wykonanie negatywu obrazka", "Negatyw1", "&Negatyw", "",
     "Processing... [Negative]", "negative", "Negative", M::Effects, true, P::Replace, V::Plain,
     RowByRow<NegativeInPlace>},
    {"ToolButton31", "Usuń czerwień", "Usuwa kolor czerwony z obrazka", "Usuczerwie1",
     "Usuń &czerwień", "", "Processing... [Remove Red]", "remove-red", "RemoveRed", M::Effects,
     true, P::Replace, V::Plain, RowByRow<RemoveRedInPlace>},
    {"ToolButton32", "Usuń zieleń", "Usuwa kolor zielony z obrazka", "Usuziele1", "Usuń &zieleń",
     "", "Processing... [Remove Green]", "remove-green", "RemoveGreen", M::Effects, false,
     P::Replace, V::Plain, RowByRow<RemoveGreenInPlace>},
    {"ToolButton33", "Usuń niebieski", "Usuwa kolor niebieski z obrazka", "Usubkit1",
     "Usuń niebie&ski", "", "Processing... [Remove Blue]", "remove-blue", "RemoveBlue", M::Effects,
     false, P::Replace, V::Plain, RowByRow<RemoveBlueInPlace>},
    {"ToolButton35", "Odbicie w Pionie", "Odbicie lustrzane w pionie", "OdbicielustrzanewPionie1",
     "&Odbicie lustrzane w Pionie", "", "Processing... [BoundPion]", "flip-vertical",
     "FlipVertical", M::Effects, true, P::Replace, V::Plain, RowByRow<FlipVerticalInPlace>},
    {"ToolButton36", "Odbicie w Poziomie", "Odbicie lustrzane w poziomie",
     "OdbicielustrzanewPoziomie1", "Odbic&ie lustrzane w Poziomie", "", "Processing... [BoundPoz]",
     "flip-horizontal", "FlipHorizontal", M::Effects, false, P::Replace, V::Plain,
     RowByRow<FlipHorizontalInPlace>},
    {"ToolButton38", "Stary Telewizor", "Efekt starego telewizora", "StaryTelewizor1",
     "St&ary Telewizor", "", "Processing... [OldTV]", "old-tv", "OldTV", M::Effects, true,
     P::Replace, V::Plain, RowByRow<OldTVInPlace>},
    {"ToolButton40", "Obrót w lewo o 90 stopni", "Obrót w lewo o 90 stopni", "WLewoo90sopni1",
     "W &lewo o 90 sopni", "", "Processing... [RotateLeft90]", "rotate-left", "RotateLeft90",
     M::Rotate, true, P::Replace, V::Rotation, IntoSpare<RotateLeft90Into>},
    {"ToolButton41", "Obrót w prawo o 90 stopni", "Obrót w prawo o 90 stopni", "Wlewoo90sopni2",
     "W pra&wo o 90 sopni", "", "Processing... [RotateRight90]", "rotate-right", "RotateRight90",
     M::Rotate, false, P::Replace, V::Rotation, IntoSpare<RotateRight90Into>},
    {"ToolButton54", "", "", "Poziomelinie1", "Poziome linie", "", "Processing... [PozLine]",
     "hlines", "HorizontalLines", M::Effects, true, P::Replace, V::Plain,
     Lines<HorizontalLinesInPlace>},
    {"ToolButton55", "", "", "Pionowelinie1", "Pionowe linie", "", "Processing... [PioLine]",
     "vlines", "VerticalLines", M::Effects, false, P::Replace, V::Plain,
     LinesRowByRow<VerticalLinesInPlace>},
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

void ApplyEffect(const EffectCommand& command, Bitmap& picture, Bitmap& spare,
                 const EffectInputs& inputs, const Progress& progress, Bitmap* keep) {
    if (command.Routine(picture, spare, keep, inputs, progress) == Out::Picture) return;
    if (command.Placement == EffectPlacement::Draw)
        Canvas(picture).Draw(0, 0, spare);
    else
        TakePicture(picture, spare);
}

void ApplyEffect(const EffectCommand& command, Bitmap& picture, const EffectInputs& inputs,
                 const Progress& progress) {
    Bitmap spare;
    ApplyEffect(command, picture, spare, inputs, progress);
}

void SetColorDepth(Bitmap& picture, PixelFormat format) {
    picture.SetPixelFormat(format);
}

void ClearPicture(Bitmap& picture, TColor brushColor) {
    // A device-format picture is filled where it is: every byte of it is written.
    if (picture.Format() == PixelFormat::Device) {
        FillBitmap(picture, brushColor);
        return;
    }
    Bitmap blank;
    ClearInto(picture, brushColor, blank);
    TakePicture(picture, blank);
}

void ColorDepthInto(const Bitmap& picture, PixelFormat format, Bitmap& out) {
    picture.ConvertInto(format, out);
}

void ClearInto(const Bitmap& picture, TColor brushColor, Bitmap& out) {
    // The fill writes every byte of a device-format bitmap, so one of the right size serves as it
    // is.
    if (!(out.Width() == picture.Width() && out.Height() == picture.Height() &&
          out.Format() == PixelFormat::Device)) {
        out = Bitmap(); // the old buffer goes before the new one comes
        out = Bitmap::Unfilled(picture.Width(), picture.Height(), PixelFormat::Device);
    }
    FillBitmap(out, brushColor);
}

} // namespace rasto
