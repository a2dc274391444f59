#include "Files.h"

#include "raster/Error.h"

#include <string>

namespace rasto {

namespace {

// The picture a file's bytes open as under a kind. The first bytes decide whether the rest is
// worth reading: a huge file that is no picture costs no more than them.
Bitmap Open(const FileKindInfo& row, const ByteSource& source, const DisplayFacts& display) {
    if (!row.MayStart(source.Start())) throw Error(kOpenFailedText);
    return row.Decode(source, display);
}

// Whether `file` opens under `row`'s kind as a picture of `picture`'s size.
bool OpensAsItsSize(const FileKindInfo& row, std::span<const std::uint8_t> file,
                    const Bitmap& picture) {
    try {
        const Bitmap back = Open(row, MemorySource(file), {});
        return back.Width() == picture.Width() && back.Height() == picture.Height();
    } catch (const std::exception&) {
        return false;
    }
}

// The file of a picture with no pixels: the encoder's bytes, else an empty file, whichever its
// kind opens again as a picture of that size; with neither (JPEG has no file of no pixels) the
// save fails. Such a file is a header at most, made in memory.
std::vector<std::uint8_t> FileOfNoPixels(const FileKindInfo& row, const Bitmap& picture) {
    std::vector<std::uint8_t> encoded;
    try {
        BufferSink sink(encoded);
        row.Encode(picture, sink);
        if (OpensAsItsSize(row, encoded, picture)) return encoded;
    } catch (const std::exception&) {
    }
    if (OpensAsItsSize(row, {}, picture)) return {};
    throw Error(kSaveFailedText);
}

} // namespace

Bitmap DecodePicture(FileKind kind, std::span<const std::uint8_t> bytes,
                     const DisplayFacts& display) {
    return FileKindRow(kind).Decode(MemorySource(bytes), display);
}

std::vector<std::uint8_t> EncodePicture(FileKind kind, const Bitmap& picture) {
    std::vector<std::uint8_t> bytes;
    BufferSink sink(bytes);
    FileKindRow(kind).Encode(picture, sink);
    return bytes;
}

Bitmap OpenPicture(const std::string& path, const DisplayFacts& display) {
    try {
        const FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kOpenFailedText);
        return Open(FileKindRow(kind), FileSource(path, kMaxPictureFileBytes), display);
    } catch (const std::exception&) {
        throw Error(kOpenFailedText);
    }
}

void SavePicture(const Bitmap& picture, const std::string& path, Durability durability) {
    try {
        const FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kSaveFailedText);
        // The bytes go to the file as the codec makes them, without a copy of the whole file; a
        // picture's rows that the file holds as they are go from the picture itself.
        const FileKindInfo& row = FileKindRow(kind);
        if (picture.Empty()) {
            WriteFileAtomic(path, FileOfNoPixels(row, picture), durability);
            return;
        }
        WriteFileAtomic(
            path, [&picture, &row](ByteSink& sink) { row.Encode(picture, sink); }, durability);
    } catch (const std::exception&) {
        throw Error(kSaveFailedText);
    }
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    const FileSource file(path);
    std::vector<std::uint8_t> bytes(file.Size());
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size())); // a file that shrank as it now is
    return bytes;
}

} // namespace rasto
