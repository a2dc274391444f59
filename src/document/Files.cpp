#include "Files.h"

#include "raster/Error.h"

#include <string>

namespace rasto {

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
        const FileKindInfo& row = FileKindRow(kind);
        // The first bytes decide whether the rest is worth reading: a huge file that is no
        // picture costs no more than them.
        const FileSource file(path, kMaxPictureFileBytes);
        if (!row.MayStart(file.Start())) throw Error(kOpenFailedText);
        return row.Decode(file, display);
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
