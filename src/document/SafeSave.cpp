#include "SafeSave.h"

#include "io/Fd.h"
#include "raster/Error.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rasto {

namespace {

constexpr const char* kWriteFailedText = "Cannot write file";

[[noreturn]] void Fail() {
    throw Error(kWriteFailedText);
}

// Every piece in order, many pieces a call, none of them copied.
void WriteOrFail(int fd, FilePieces pieces) {
    if (!WritePieces(fd, pieces))
        Fail(); // EFBIG past a file-size limit lands here, not in a signal
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::span<const std::uint8_t> piece[] = {{data, size}};
    WriteOrFail(fd, piece);
}

// Gathers small pieces into large writes; pieces that stand elsewhere go out from where they are.
class BufferedFile final : public ByteSink {
public:
    explicit BufferedFile(int fd) : FFd(fd) { FBuffer.reserve(kSize); }
    void Write(const std::uint8_t* data, std::size_t size) override {
        if (FBuffer.size() + size > kSize) Flush();
        if (size >= kSize)
            WriteAll(FFd, data, size);
        else
            FBuffer.insert(FBuffer.end(), data, data + size);
    }
    void WritePieces(ConstBytePieces pieces) override {
        Flush();
        WriteOrFail(FFd, pieces);
    }
    void Flush() {
        WriteAll(FFd, FBuffer.data(), FBuffer.size());
        FBuffer.clear();
    }

private:
    static constexpr std::size_t kSize = 1 << 20;
    int FFd;
    std::vector<std::uint8_t> FBuffer;
};

void Produce(int fd, const std::function<void(ByteSink&)>& produce) {
    BufferedFile out(fd);
    produce(out);
    out.Flush();
}

// Writes the new file's bytes to a file.
using WriteBytes = std::function<void(int fd)>;

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a save writes: symbolic links followed to their end, even when that end does not
// exist yet, so the link itself stays.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) Fail();
        std::string link(buf.data(), static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    Fail(); // a loop of links
}

// Whether the process may write the existing file. Root may write anything, but a file that no
// one may write is meant to stay as it is, as a shell redirect of a careful program treats it.
bool MayWrite(const std::string& path, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string ScratchName(const std::string& folder) {
    // Short, so that a target name near the system's limit still leaves room for it.
    static std::atomic<unsigned> counter{0};
    unsigned v = static_cast<unsigned>(::getpid()) * 2654435761u + counter++ * 40503u +
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&folder));
    char name[32];
    std::snprintf(name, sizeof name, "/.rasto-%08x", v);
    return folder + name;
}

// A new file in `folder`: unnamed where the file system offers it (it vanishes with the process
// if the save never completes), else named. Mode 0666 less the umask, as any new file.
struct Scratch {
    Fd File;
    std::string Name; // empty while unnamed
};

bool CanLinkUnnamed() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

void MakeScratch(const std::string& folder, Scratch& s) {
    if (CanLinkUnnamed()) {
        s.File.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        // A folder that refuses the file itself would refuse a named one as well.
        if (s.File.Valid() || errno == EACCES || errno == EPERM || errno == EROFS ||
            errno == ENOENT || errno == ENOTDIR)
            return;
    }
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = ScratchName(folder);
        s.File.Reset(::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
        if (s.File.Valid()) {
            s.Name = name;
            return;
        }
        if (errno != EEXIST) return;
    }
}

// Gives an unnamed scratch file a name beside the target, for the rename.
std::string NameScratch(const std::string& folder, int fd) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = ScratchName(folder);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST) break;
    }
    Fail();
}

void FlushToDisk(int fd, Durability durability) {
    if (durability == Durability::Flushed && ::fdatasync(fd) != 0) Fail();
}

// The old file's owner, group and mode onto the new one. The owner cannot always be set (only
// root may give a file away); the group then is tried alone, and the mode always.
void KeepAttributes(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) Fail();
}

// The save itself, whichever way its bytes come.
void WriteAtomic(const std::string& path, const WriteBytes& write, Durability durability) {
    const std::string target = ResolveLinks(path);
    struct stat old {};
    std::optional<struct stat> existing;
    if (::stat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || !MayWrite(target, old)) Fail();
        existing = old;
    } else if (errno != ENOENT) {
        Fail();
    }
    const std::string folder = FolderOf(target);
    Scratch scratch;
    MakeScratch(folder, scratch);
    if (!scratch.File.Valid()) Fail(); // no new file beside the target: it stays as it was
    std::string named = scratch.Name;
    try {
        write(scratch.File.Get());
        if (existing) KeepAttributes(scratch.File.Get(), *existing);
        FlushToDisk(scratch.File.Get(), durability);
        if (named.empty()) named = NameScratch(folder, scratch.File.Get());
        if (!scratch.File.Close()) Fail();
        // Only a complete file replaces the old one; until then the old one stays as it was.
        if (::rename(named.c_str(), target.c_str()) != 0) Fail();
    } catch (...) {
        if (!named.empty()) ::unlink(named.c_str());
        throw Error(kWriteFailedText);
    }
}

} // namespace

void WriteFileAtomic(const std::string& path, const std::function<void(ByteSink&)>& produce,
                     Durability durability) {
    WriteAtomic(
        path, [&produce](int fd) { Produce(fd, produce); }, durability);
}

void WriteFileAtomic(const std::string& path, FilePieces pieces, Durability durability) {
    WriteAtomic(
        path, [pieces](int fd) { WriteOrFail(fd, pieces); }, durability);
}

void WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes,
                     Durability durability) {
    const std::span<const std::uint8_t> whole[] = {bytes};
    WriteFileAtomic(path, FilePieces(whole), durability);
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace rasto
