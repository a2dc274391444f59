/*
 * Ties each picture kind to its extensions, start check, decoder and encoder in one constant
 * table, and answers lookups from it. A file name goes through FileExtension to KindOfName, and
 * the resulting kind through FileKindRow to the row whose functions do the work. The dialog texts
 * and the default entry come from walks over the same rows, so row order sets both the dialog
 * order and the default index. Nothing here changes after initialisation, so the lookups need no
 * order of calls.
 */
#include "FileKinds.h"

#include "formats/GIFImage.h"
#include "formats/JPEGImage.h"
#include "formats/PNGImage.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <algorithm>

namespace rasto {

namespace {

// Fits ReadBmp to the table's decoder signature; of the display facts only the limits matter here.
Bitmap DecodeBmp(const ByteSource& source, const DisplayFacts& display) {
    return ReadBmp(source, display.Limits);
}

void EncodeBmp(const Bitmap& picture, ByteSink& out) {
    picture.SaveToStream(out);
}

// The first bytes of each kind. An empty file is an empty BMP picture.
bool MayStartBmp(std::span<const std::uint8_t> b) {
    return b.empty() || (b.size() >= 2 && b[0] == 'B' && b[1] == 'M');
}
// An empty file passes too, through MayStartBmp.
bool MayStartPcx(std::span<const std::uint8_t> b) {
    return (!b.empty() && b[0] == 10) || MayStartBmp(b); // a PCX, or the BMP data it falls back to
}
bool MayStartJpeg(std::span<const std::uint8_t> b) {
    return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8;
}
bool MayStartGif(std::span<const std::uint8_t> b) {
    // Setting bit 0x20 folds ASCII case: 'G' (0x47) and 'g' (0x67) both give 0x67. The size test
    // comes first, so gifAt(4) reads nothing unless there are at least 7 bytes.
    auto gifAt = [b](std::size_t at) {
        return b.size() >= at + 3 && (b[at] | 0x20) == 'g' && (b[at + 1] | 0x20) == 'i' &&
               (b[at + 2] | 0x20) == 'f';
    };
    return gifAt(0) || gifAt(4); // the signature may follow 4 other bytes
}
bool MayStartPng(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= 8 && std::equal(kSignature, kSignature + 8, b.begin());
}

constexpr FileExtensionInfo kGifExtensions[] = {{".GIF", "GIF Image  (*.gif)"}};
constexpr FileExtensionInfo kPcxExtensions[] = {{".PCX", "PCX Files  (*.pcx)"}};
// A null text keeps ".JPE" out of the filter lists and the index count, while KindOfName still
// matches it.
constexpr FileExtensionInfo kJpegExtensions[] = {
    {".JPG", "JPEG Image File (*.jpg)"}, {".JPEG", "JPEG Image File (*.jpeg)"}, {".JPE", nullptr}};
constexpr FileExtensionInfo kBmpExtensions[] = {{".BMP", "Bitmaps (*.bmp)"}};
constexpr FileExtensionInfo kPngExtensions[] = {{".PNG", "PNG Image (*.png)"}};

// There is no PCX writer: a ".pcx" name holds BMP data.
const FileKindInfo kFileKinds[] = {
    {FileKind::Gif, kGifExtensions, DecodeGif, EncodeGif, MayStartGif, false},
    {FileKind::Pcx, kPcxExtensions, DecodePcx, EncodeBmp, MayStartPcx, false},
    {FileKind::Jpeg, kJpegExtensions, DecodeJpeg, EncodeJpeg, MayStartJpeg, false},
    {FileKind::Bmp, kBmpExtensions, DecodeBmp, EncodeBmp, MayStartBmp, true},
    {FileKind::Png, kPngExtensions, DecodePng, EncodePng, MayStartPng, false},
};

// "*.gif" of ".GIF".
std::string Pattern(const char* extension) {
    std::string p = "*";
    for (const char* c = extension; *c; ++c)
        p += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    return p;
}

} // namespace

std::span<const FileKindInfo> FileKinds() {
    return kFileKinds;
}

// FileKind::None has no row, so passing it ends in the throw.
const FileKindInfo& FileKindRow(FileKind kind) {
    for (const FileKindInfo& row : kFileKinds)
        if (row.Kind == kind) return row;
    throw Error("Unknown picture file extension");
}

std::string FileExtension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        // The dot belonged to a folder, as in "pics.old/cat", so the name itself has no extension.
        if (c == '\\' || c == '/' || c == ':') return {};
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

// The comparison is exact, so table extensions must be upper case like FileExtension's result. A
// name without a dot gives an empty string, which matches no row.
FileKind KindOfName(std::string_view name) {
    const std::string ext = FileExtension(name);
    for (const FileKindInfo& row : kFileKinds)
        for (const FileExtensionInfo& e : row.Extensions)
            if (ext == e.Extension) return row.Kind;
    return FileKind::None;
}

std::vector<std::string> SaveFilters() {
    std::vector<std::string> filters;
    for (const FileKindInfo& row : kFileKinds)
        for (const FileExtensionInfo& e : row.Extensions)
            if (e.FilterText) filters.emplace_back(e.FilterText);
    return filters;
}

std::vector<std::string> OpenFilters() {
    std::string all = "All (";
    for (const FileKindInfo& row : kFileKinds)
        for (const FileExtensionInfo& e : row.Extensions) {
            if (!e.FilterText) continue;
            // The text ends in '(' only before the first pattern, so separators fall between
            // patterns: "All (*.gif;*.pcx;...".
            if (all.back() != '(') all += ';';
            all += Pattern(e.Extension);
        }
    all += ')';
    std::vector<std::string> filters = {all};
    for (std::string& f : SaveFilters()) filters.push_back(std::move(f));
    return filters;
}

// Counts just the extensions SaveFilters lists, so the two must skip alike. GIF, PCX, JPG and JPEG
// take 0 to 3, which makes BMP 4.
int DefaultSaveFilter() {
    int index = 0;
    for (const FileKindInfo& row : kFileKinds)
        for (const FileExtensionInfo& e : row.Extensions) {
            if (!e.FilterText) continue;
            if (row.SaveDefault) return index;
            ++index;
        }
    return 0;
}

std::string DefaultSaveSuffix() {
    // Pattern turns ".BMP" into "*.bmp", and substr(2) drops the "*." to leave "bmp". The default
    // row needs at least one extension for front().
    for (const FileKindInfo& row : kFileKinds)
        if (row.SaveDefault) return Pattern(row.Extensions.front().Extension).substr(2);
    return {};
}

} // namespace rasto
