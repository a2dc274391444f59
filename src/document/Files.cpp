#include "Files.h"

#include "formats/GIFImage.h"
#include "formats/JPEGImage.h"
#include "formats/Pcxctrl.h"
#include "raster/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rasto {

std::string FileExtension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        if (c == '\\' || c == '/' || c == ':') return {};
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

FileKind KindOfName(std::string_view name) {
    std::string ext = FileExtension(name);
    if (ext == ".BMP") return FileKind::Bmp;
    if (ext == ".JPG" || ext == ".JPEG" || ext == ".JPE") return FileKind::Jpeg;
    if (ext == ".GIF") return FileKind::Gif;
    if (ext == ".PCX") return FileKind::Pcx;
    return FileKind::None;
}

Bitmap DrawOverWhite(int width, int height, const std::function<void(Bitmap& target)>& draw,
                     bool covers) {
    // Both constructors throw before allocating when over the limits.
    Bitmap target = covers ? Bitmap(width, height, PixelFormat::Device) : Bitmap(width, height);
    draw(target);
    return target;
}

namespace {

// A picture of the target's size with no transparent pixels onto the target: each pixel stored as
// the nearest colour the target holds, as a conversion of the picture's format would.
void DrawOpaque(const Bitmap& picture, Bitmap& target) {
    if (picture.Format() == PixelFormat::Bit8 && target.Format() == PixelFormat::Device) {
        std::uint32_t value[256];
        for (unsigned i = 0; i < 256; ++i) value[i] = target.PixelValue(picture.ValueColor(i));
        for (int y = 0; y < picture.Height(); ++y) {
            const std::uint8_t* s = picture.ScanLine(y);
            std::uint8_t* d = target.ScanLine(y);
            for (int x = 0; x < picture.Width(); ++x, d += 4) std::memcpy(d, &value[s[x]], 4);
        }
        return;
    }
    std::vector<TColor> row(static_cast<std::size_t>(picture.Width()));
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRow(y, row.data());
        target.WriteRow(y, row.data());
    }
}

} // namespace

Bitmap DecodePicture(FileKind kind, std::span<const std::uint8_t> bytes) {
    Bitmap picture;
    switch (kind) {
    case FileKind::Bmp:
        picture.LoadFromStream(bytes);
        return picture;
    case FileKind::Pcx: {
        // A window too large for the device picture it would become is refused before decoding.
        auto window = TPCXBitmap::WindowSize(bytes);
        if (window && (*window)[0] > 0 && (*window)[1] > 0 &&
            !FitsImageLimits((*window)[0], (*window)[1], BitsPerPixel(PixelFormat::Device)))
            throw Error(kInvalidBitmapText);
        TPCXBitmap pcx;
        pcx.LoadFromStream(bytes);
        return DrawOverWhite(
            pcx.Width(), pcx.Height(), [&](Bitmap& target) { DrawOpaque(pcx, target); }, true);
    }
    case FileKind::Gif: {
        TGIFImage gif;
        gif.LoadFromStream(bytes);
        return DrawOverWhite(gif.Width(), gif.Height(), [&](Bitmap& target) { gif.Draw(target); });
    }
    case FileKind::Jpeg: {
        TJPEGImage jpeg;
        jpeg.LoadFromStream(bytes);
        return DrawOverWhite(
            jpeg.Width(), jpeg.Height(), [&](Bitmap& target) { jpeg.Draw(target); }, true);
    }
    default:
        throw Error("Unknown picture file extension");
    }
}

std::vector<std::uint8_t> EncodePicture(FileKind kind, const Bitmap& picture) {
    switch (kind) {
    case FileKind::Bmp:
        return picture.SaveToStream();
    case FileKind::Pcx: // no PCX writer: a ".pcx" name holds BMP data
        return picture.SaveToStream();
    case FileKind::Gif: {
        TGIFImage gif;
        gif.Assign(picture);
        return gif.SaveToStream();
    }
    case FileKind::Jpeg: // the defaults: quality 90, baseline, colour
        return CompressJPEG(picture, JPEGDefaults());
    default:
        throw Error("Unknown picture file extension");
    }
}

namespace {

// Opens a regular file for reading (a folder or device is refused) and tells its size.
int OpenRegularFile(const std::string& path, std::size_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot open file");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Cannot open file");
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// A file's bytes mapped read-only: the decoders read the page cache directly instead of a copy.
// Falls back to reading when the file cannot be mapped.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) {
        int fd = OpenRegularFile(path, FSize);
        if (FSize > 0) {
            void* p = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (p != MAP_FAILED) FMap = static_cast<const std::uint8_t*>(p);
        }
        ::close(fd);
        if (!FMap && FSize > 0) FCopy = ReadFileBytes(path);
    }
    ~FileBytes() {
        if (FMap) ::munmap(const_cast<std::uint8_t*>(FMap), FSize);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::span<const std::uint8_t> Bytes() const {
        return FMap ? std::span<const std::uint8_t>(FMap, FSize)
                    : std::span<const std::uint8_t>(FCopy);
    }

private:
    const std::uint8_t* FMap = nullptr;
    std::size_t FSize = 0;
    std::vector<std::uint8_t> FCopy;
};

} // namespace

Bitmap OpenPicture(const std::string& path) {
    try {
        FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kOpenFailedText);
        FileBytes file(path);
        return DecodePicture(kind, file.Bytes());
    } catch (const std::exception&) {
        throw Error(kOpenFailedText);
    }
}

void SavePicture(const Bitmap& picture, const std::string& path, Durability durability) {
    try {
        FileKind kind = KindOfName(path);
        if (kind == FileKind::None) throw Error(kSaveFailedText);
        if (kind == FileKind::Bmp || kind == FileKind::Pcx) {
            // BMP data goes to the file row by row, without a copy of the whole picture.
            WriteFileAtomic(
                path, [&picture](const ByteSink& sink) { picture.SaveToStream(sink); }, durability);
        } else {
            WriteFileAtomic(path, EncodePicture(kind, picture), durability);
        }
    } catch (const std::exception&) {
        throw Error(kSaveFailedText);
    }
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::size_t size = 0;
    int fd = OpenRegularFile(path, size);
    std::vector<std::uint8_t> bytes(size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done); // a file that shrank while read is read as it now is
    return bytes;
}

} // namespace rasto
