#include "document/SafeSave.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace rasto;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A missing file reads as an empty string, so the tests compare with text that is not empty.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, const std::string& text, mode_t mode = 0644) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // mode changes. That order lets a 0444 file be filled, and setting the mode afterwards makes
    // it independent of the umask.
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, static_cast<fs::perms>(mode));
}

struct stat Stat(const fs::path& p) {
    struct stat st {};
    // lstat does not follow a symbolic link, so the result describes the link itself and S_ISLNK
    // can tell whether it is still one.
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A producer that writes a good part of a file and then fails.
void FailHalfway(ByteSink& sink) {
    std::vector<std::uint8_t> chunk(3 << 20, 0xAB);
    sink(chunk.data(), chunk.size());
    throw Error("produce failed");
}

// Runs `body` in a child process and gives its exit status; a signal is reported as 128 + N.
int InChild(const std::function<int()>& body) {
    // The child leaves through _exit, so it never returns into the test runner and does not run
    // the exit handlers or flush the stream buffers it copied from the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 1 when body throws, so 0 can only be body's own answer.
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `body` in a child process and gives the text it returned ("threw" when it threw).
std::string TextOfChild(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string text = "threw";
        try {
            text = body();
        } catch (...) {
        }
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// Makes `folder` a file system of `bytes` bytes for this process alone: a tmpfs in a mount
// namespace of its own, entered as root or, for another user, inside a user namespace where the
// user keeps its ids. Gives "" once mounted, else why the system refused.
std::string MountSmallDisk(const fs::path& folder, std::size_t bytes) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    auto refused = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return refused("unshare");
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
    }
    // Else the new mount would reach the namespace the test runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refused("private mounts");
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) return refused("tmpfs");
    return "";
}

// A picture of 24 bits whose every byte is `value`, and the BMP file it saves as.
Bitmap Filled(int width, int height, std::uint8_t value) {
    Bitmap picture(width, height, PixelFormat::Bit24);
    std::memset(picture.Bits(), value, picture.ByteSize());
    return picture;
}
std::string BmpOf(const Bitmap& picture) {
    const std::vector<std::uint8_t> bytes = EncodePicture(FileKind::Bmp, picture);
    return {bytes.begin(), bytes.end()};
}

class SafeSaveTest : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        // One folder, not one in another: a parameterised test's name holds a "/".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        Dir = fs::temp_directory_path() / ("rasto-save-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
};

// How the old file is reached: by its name, through a symbolic link, or as one of two hard links.
enum class Reach { Plain, SymLink, HardLink };
struct ReachCase {
    const char* Name;
    Reach How;
};
void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.Name;
}

// Makes `target` (mode 0640) holding `bytes`, and gives the name a save goes through to reach it:
// the target itself, a relative symbolic link to it, or a second hard link of it, in its folder.
fs::path MakeReach(const fs::path& target, const std::string& bytes, Reach how) {
    WriteFile(target, bytes, 0640);
    const fs::path folder = target.parent_path();
    switch (how) {
    case Reach::SymLink:
        fs::create_symlink(target.filename(), folder / "link.bmp"); // relative, as users make them
        return folder / "link.bmp";
    case Reach::HardLink:
        fs::create_hard_link(target, folder / "second.bmp");
        return folder / "second.bmp";
    case Reach::Plain:
        break;
    }
    return target;
}

// What each name in `dir` holds, in name order: "name: old", "name: new", "name: N bytes" (of
// neither), "name -> where" for a symbolic link. A scratch file of a save shows as ".rasto-*".
std::string Describe(const fs::path& dir, const std::string& oldBytes,
                     const std::string& newBytes) {
    std::string text;
    for (const std::string& name : Names(dir)) {
        const fs::path p = dir / name;
        if (!text.empty()) text += "; ";
        text += name.rfind(".rasto-", 0) == 0 ? ".rasto-*" : name;
        if (fs::is_symlink(p)) {
            text += " -> " + fs::read_symlink(p).string();
            continue;
        }
        const std::string bytes = ReadAll(p);
        text += bytes == oldBytes   ? ": old"
                : bytes == newBytes ? ": new"
                                    : ": " + std::to_string(bytes.size()) + " bytes";
    }
    return text;
}

// What Describe gives for the folder of MakeReach once the name saved holds `saved` ("old" or
// "new"). A save replaces that name alone: a second hard link keeps the old bytes.
std::string Expected(Reach how, const std::string& saved) {
    switch (how) {
    case Reach::SymLink:
        return "link.bmp -> picture.bmp; picture.bmp: " + saved;
    case Reach::HardLink:
        return "picture.bmp: old; second.bmp: " + saved;
    case Reach::Plain:
        break;
    }
    return "picture.bmp: " + saved;
}

class SafeSaveReachTest : public SafeSaveTest, public ::testing::WithParamInterface<ReachCase> {
protected:
    fs::path Target, SavedAs;
    void SetUp() override {
        SafeSaveTest::SetUp();
        Target = Dir / "picture.bmp";
        SavedAs = MakeReach(Target, "old picture", GetParam().How);
    }
};

TEST_P(SafeSaveReachTest, TheNameSavedGetsTheNewBytesAndTheOtherNamesStay) {
    const std::set<std::string> before = Names(Dir);
    WriteFileAtomic(SavedAs.string(), Bytes("new picture"));
    EXPECT_EQ(ReadAll(SavedAs), "new picture");
    EXPECT_EQ(static_cast<unsigned>(fs::status(SavedAs).permissions()), 0640u); // links followed
    EXPECT_EQ(Names(Dir), before) << "no scratch file stays, no link is replaced";
    switch (GetParam().How) {
    case Reach::SymLink:
        EXPECT_TRUE(S_ISLNK(Stat(SavedAs).st_mode));
        EXPECT_EQ(ReadAll(Target), "new picture");
        break;
    case Reach::HardLink:
        // The name saved is a new file; the other name keeps the old one.
        EXPECT_EQ(ReadAll(Target), "old picture");
        EXPECT_EQ(Stat(Target).st_nlink, 1u);
        EXPECT_EQ(Stat(SavedAs).st_nlink, 1u);
        break;
    case Reach::Plain:
        break;
    }
}

TEST_P(SafeSaveReachTest, FailedSaveKeepsTheOldFileAndLeavesNothing) {
    const std::set<std::string> before = Names(Dir);
    EXPECT_THROW(WriteFileAtomic(SavedAs.string(), FailHalfway), std::exception);
    EXPECT_EQ(ReadAll(Target), "old picture");
    EXPECT_EQ(Stat(Target).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(Dir), before);
}

// More pieces than one call of the system writes, some of them empty, reach the file in order.
TEST_P(SafeSaveReachTest, ManyPiecesReachTheFileInOrder) {
    std::string whole;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(i % 7 == 3 ? std::string() : std::to_string(i) + (i % 5 ? "," : ";\n"));
        whole += texts.back();
    }
    std::vector<std::span<const std::uint8_t>> pieces;
    for (const std::string& t : texts)
        pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    WriteFileAtomic(SavedAs.string(), FilePieces(pieces));
    EXPECT_EQ(ReadAll(SavedAs), whole);
    EXPECT_EQ(fs::file_size(SavedAs), whole.size());
}

// Saves a picture larger than the room left on `folder`'s disk through the name `how` gives there,
// and says how the save ended and what the folder then holds.
std::string SaveLargerThanTheRoomLeft(const fs::path& folder, Reach how) {
    const Bitmap newPicture = Filled(1000, 1000, 0x22); // 3 MB, the old one 270 KB
    const std::string oldBytes = BmpOf(Filled(300, 300, 0x11)), newBytes = BmpOf(newPicture);
    const fs::path savedAs = MakeReach(folder / "picture.bmp", oldBytes, how);
    std::string ending = "saved";
    try {
        SavePicture(newPicture, savedAs.string());
    } catch (const Error& e) {
        ending = e.what();
    }
    return ending + "; " + Describe(folder, oldBytes, newBytes);
}

// A disk with room for the old picture but not for the new one: the save fails and every name
// keeps the old picture whole.
TEST_P(SafeSaveReachTest, AFullDiskKeepsTheOldPicture) {
    const fs::path folder = Dir / "small";
    fs::create_directories(folder);
    const std::string text = TextOfChild([&] {
        const std::string refused = MountSmallDisk(folder, 1 << 20);
        if (!refused.empty()) return "refused: " + refused;
        return SaveLargerThanTheRoomLeft(folder, GetParam().How);
    });
    if (text.rfind("refused: ", 0) == 0)
        GTEST_SKIP() << "no file system of the test's own here (" << text.substr(9) << ")";
    EXPECT_EQ(text, std::string(kSaveFailedText) + "; " + Expected(GetParam().How, "old"));
}

// The same where the system mounts nothing for the test: a file-size limit fails the writes of
// the new file part-way, as a full disk does.
TEST_P(SafeSaveReachTest, AWriteThatFailsPartWayKeepsTheOldPicture) {
    const fs::path folder = Dir / "limited";
    fs::create_directories(folder);
    const std::string text = TextOfChild([&] {
        IgnoreFileSizeSignal();
        const rlimit limit{1 << 20, 1 << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        return SaveLargerThanTheRoomLeft(folder, GetParam().How);
    });
    EXPECT_EQ(text, std::string(kSaveFailedText) + "; " + Expected(GetParam().How, "old"));
}

// 100 processes save each its own picture through the same name at once: every save succeeds,
// and the name then holds one of the pictures whole, never a mix, and no scratch file stays.
TEST_P(SafeSaveReachTest, AHundredSavesAtOnceLeaveOneWholePicture) {
    constexpr int kSaves = 100, kWidth = 1024, kHeight = 768; // 2.4 MB each
    const std::set<std::string> before = Names(Dir);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> savers;
    for (int i = 1; i <= kSaves; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            const Bitmap picture = Filled(kWidth, kHeight, static_cast<std::uint8_t>(i));
            char c;
            (void)!::read(start[0], &c, 1); // returns once every saver is made
            try {
                SavePicture(picture, SavedAs.string());
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        savers.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    int saved = 0;
    for (pid_t pid : savers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        saved += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(saved, kSaves);
    const std::string bytes = ReadAll(SavedAs);
    ASSERT_GT(bytes.size(), 54u);
    const auto first = static_cast<std::uint8_t>(bytes[54]); // the first pixel's byte
    EXPECT_TRUE(bytes == BmpOf(Filled(kWidth, kHeight, first)))
        << bytes.size() << " bytes that are no save's whole picture";
    EXPECT_EQ(Names(Dir), before);
    if (GetParam().How == Reach::HardLink) {
        EXPECT_TRUE(ReadAll(Target) == "old picture") << "the other hard link changed";
    }
    if (GetParam().How == Reach::SymLink) {
        EXPECT_TRUE(S_ISLNK(Stat(SavedAs).st_mode));
    }
}

// The temporary folder plays no part: missing, relative, or a file instead of a folder, a save
// through any name succeeds.
TEST_P(SafeSaveReachTest, NoSaveDependsOnTheTemporaryFolder) {
    WriteFile(Dir / "a-file", "x");
    const char* was = std::getenv("TMPDIR");
    const std::optional<std::string> kept = was ? std::optional<std::string>(was) : std::nullopt;
    for (const std::string& tmp :
         {(Dir / "missing").string(), std::string("relative"), (Dir / "a-file").string()}) {
        SCOPED_TRACE(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        EXPECT_NO_THROW(WriteFileAtomic(SavedAs.string(), Bytes("saved with " + tmp)));
        EXPECT_EQ(ReadAll(SavedAs), "saved with " + tmp);
    }
    if (kept)
        ::setenv("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

const ReachCase kReachCases[] = {
    {"ByName", Reach::Plain},
    {"ThroughSymbolicLink", Reach::SymLink},
    {"OneOfTwoHardLinks", Reach::HardLink},
};
INSTANTIATE_TEST_SUITE_P(Reach, SafeSaveReachTest, ::testing::ValuesIn(kReachCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Where a save is killed: as the first write into the target's folder begins, as a write there
// begins once a third of the file is written, as the flush to the disk ends, as the rename that
// puts the new file in place begins, and as it ends.
enum class KillPoint { BeforeTheData, Midway, AfterTheFlush, BeforeTheRename, AfterTheRename };
struct KillCase {
    const char* Name;
    KillPoint Point;
    const char* Saved; // what the name saved then holds: "old" or "new"
    bool ScratchStays; // the complete new file, named beside the target, not yet renamed
};
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.Name;
}

bool IsWrite(std::uint64_t call) {
    return call == SYS_write || call == SYS_writev || call == SYS_pwrite64 || call == SYS_pwritev ||
           call == SYS_pwritev2;
}
bool IsFlush(std::uint64_t call) {
    return call == SYS_fdatasync || call == SYS_fsync;
}
bool IsRename(std::uint64_t call) {
#ifdef SYS_rename
    if (call == SYS_rename) return true;
#endif
#ifdef SYS_renameat
    if (call == SYS_renameat) return true;
#endif
    return call == SYS_renameat2;
}

// Whether descriptor `fd` of process `pid` is a file in `folder`, named or not.
bool InFolder(pid_t pid, std::uint64_t fd, const std::string& folder) {
    std::error_code failed;
    const fs::path file =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), failed);
    return !failed && file.string().rfind(folder + "/", 0) == 0;
}

// Saves `picture` (a file of `fileBytes` bytes) through `path` in a child process that this one
// traces, and kills the child with SIGKILL at `point`. Gives "" once killed there, else what
// happened instead ("untraceable" when the system lets no process trace another).
std::string SaveAndKill(const Bitmap& picture, const fs::path& path, KillPoint point,
                        std::size_t fileBytes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(1);
        ::raise(SIGSTOP);
        try {
            SavePicture(picture, path.string());
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return "untraceable";
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    const std::string folder = fs::canonical(path.parent_path()).string();
    std::uint64_t call = 0;
    bool writeHere = false;
    std::size_t written = 0;
    int signal = 0;
    for (bool there = false; !there;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
        ::waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status)) return "the save ended first";
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal != 0) continue; // a signal of the child's own, passed on
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "untraceable";
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            call = info.entry.nr;
            writeHere = IsWrite(call) && InFolder(pid, info.entry.args[0], folder);
            there = (point == KillPoint::BeforeTheData && writeHere) ||
                    (point == KillPoint::Midway && writeHere && written >= fileBytes / 3) ||
                    (point == KillPoint::BeforeTheRename && IsRename(call));
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            if (writeHere && info.exit.rval > 0)
                written += static_cast<std::size_t>(info.exit.rval);
            there = (point == KillPoint::AfterTheFlush && IsFlush(call)) ||
                    (point == KillPoint::AfterTheRename && IsRename(call));
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return "";
}

const KillCase kKillCases[] = {
    {"BeforeTheData", KillPoint::BeforeTheData, "old", false},
    {"Midway", KillPoint::Midway, "old", false},
    {"AfterTheFlush", KillPoint::AfterTheFlush, "old", false},
    {"BeforeTheRename", KillPoint::BeforeTheRename, "old", true},
    {"AfterTheRename", KillPoint::AfterTheRename, "new", false},
};

class SafeSaveKillTest : public SafeSaveTest,
                         public ::testing::WithParamInterface<std::tuple<ReachCase, KillCase>> {};

// A save killed at any point leaves the whole old picture or the whole new one under the name
// saved, the other names as they were, and no scratch file but the complete new one that a kill
// between naming it and renaming it leaves.
TEST_P(SafeSaveKillTest, LeavesTheWholeOldOrTheWholeNewPicture) {
    const auto& [reach, kill] = GetParam();
    const Bitmap newPicture = Filled(2000, 1500, 0x22); // 9 MB, written in several calls
    const std::string oldBytes = BmpOf(Filled(2000, 1500, 0x11)), newBytes = BmpOf(newPicture);
    const fs::path savedAs = MakeReach(Dir / "picture.bmp", oldBytes, reach.How);
    const std::string killed = SaveAndKill(newPicture, savedAs, kill.Point, newBytes.size());
    if (killed == "untraceable") GTEST_SKIP() << "no process may trace another here";
    EXPECT_EQ(killed, "");
    EXPECT_EQ(Describe(Dir, oldBytes, newBytes),
              (kill.ScratchStays ? ".rasto-*: new; " : "") + Expected(reach.How, kill.Saved));
}

INSTANTIATE_TEST_SUITE_P(Kill, SafeSaveKillTest,
                         ::testing::Combine(::testing::ValuesIn(kReachCases),
                                            ::testing::ValuesIn(kKillCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::get<1>(info.param).Name;
                         });

TEST_F(SafeSaveTest, DanglingLinkIsWrittenThrough) {
    // The link's folder is made next, but made.bmp itself does not exist, so the save must create
    // it at the far end and leave the link alone.
    fs::create_symlink(Dir / "sub" / "made.bmp", Dir / "link.bmp");
    fs::create_directories(Dir / "sub");
    WriteFileAtomic((Dir / "link.bmp").string(), Bytes("fresh"));
    EXPECT_TRUE(S_ISLNK(Stat(Dir / "link.bmp").st_mode));
    EXPECT_EQ(ReadAll(Dir / "sub" / "made.bmp"), "fresh");
}

TEST_F(SafeSaveTest, NewFileGetsTheUsualPermissions) {
    // The umask belongs to the whole process, so it is fixed for this one save and put back at
    // once. 0666 without 022 is 0644.
    mode_t mask = ::umask(022);
    WriteFileAtomic((Dir / "new.bmp").string(), Bytes("x"));
    ::umask(mask);
    EXPECT_EQ(Stat(Dir / "new.bmp").st_mode & 07777, 0644u);
}

TEST_F(SafeSaveTest, OwnerGroupAndModeOfAnotherUsersFileStay) {
    const fs::path p = Dir / "theirs.bmp";
    WriteFile(p, "old", 0640);
    // Only root may give a file to another user, so the owner and group are checked as root alone;
    // the mode is checked for everyone. chown takes plain numbers, so no account with these ids
    // need exist.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(p.c_str(), 12345, 23456), 0);
    }
    WriteFileAtomic(p.string(), Bytes("new"));
    struct stat st = Stat(p);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    }
    EXPECT_EQ(ReadAll(p), "new");
}

TEST_F(SafeSaveTest, ReadOnlyFileIsRefusedAndKept) {
    const fs::path p = Dir / "locked.bmp";
    WriteFile(p, "keep me", 0444);
    // The folder is writable, so a rename over the file would succeed despite its mode. The
    // refusal has to come from the file's own permissions.
    EXPECT_THROW(WriteFileAtomic(p.string(), Bytes("replaced")), Error);
    EXPECT_EQ(ReadAll(p), "keep me");
    EXPECT_EQ(Names(Dir), std::set<std::string>{"locked.bmp"});
}

// A folder the saving user cannot add files to, holding a file that user may write: the new file
// has no place beside it, so the save is refused and the file stays as it was. Root may add files
// anywhere, so as root the saves run as another user.
TEST_F(SafeSaveTest, FileInAFolderThatTakesNoNewFileIsRefusedAndKept) {
    const fs::path folder = Dir / "shared";
    fs::create_directories(folder);
    const fs::path p = folder / "mine.bmp";
    WriteFile(p, "old", 0644);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
        fs::permissions(Dir, fs::perms::all); // let the other user reach the folder
    }
    fs::permissions(folder, static_cast<fs::perms>(0555));
    const std::string text = TextOfChild([&] {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return std::string();
        std::string ending;
        try {
            WriteFileAtomic(p.string(), Bytes("saved"));
            ending = "written";
        } catch (const Error&) {
            ending = "refused";
        }
        try {
            SavePicture(Filled(2, 2, 0x22), p.string());
            return ending + ", saved";
        } catch (const Error& e) {
            return ending + ", " + e.what();
        }
    });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(text, std::string("refused, ") + kSaveFailedText);
    EXPECT_EQ(ReadAll(p), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"mine.bmp"});
}

TEST_F(SafeSaveTest, FileSizeLimitIsAnErrorNotADeath) {
    const fs::path p = Dir / "big.bmp";
    WriteFile(p, "old");
    int status = InChild([&] {
        // A write past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, which the save can report. The
        // limit of 64 KiB is set in the child so that it does not bind the later tests.
        IgnoreFileSizeSignal();
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            std::vector<std::uint8_t> big(1 << 20, 7);
            WriteFileAtomic(p.string(), big);
        } catch (const Error&) {
            // Only an Error counts as success: another exception gives 1 from InChild, and a save
            // that claims to have worked gives 4.
            return 0;
        }
        return 4;
    });
    EXPECT_EQ(status, 0) << "128 + 25 is death by SIGXFSZ";
    EXPECT_EQ(ReadAll(p), "old");
    EXPECT_EQ(Names(Dir), std::set<std::string>{"big.bmp"});
}

TEST_F(SafeSaveTest, KilledSaveLeavesNoScratchFile) {
    const fs::path p = Dir / "photo.bmp";
    WriteFile(p, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        WriteFileAtomic(p.string(), [&](ByteSink& sink) {
            std::vector<std::uint8_t> chunk(4 << 20, 1);
            sink(chunk.data(), chunk.size());
            sink(chunk.data(), chunk.size()); // past the buffer: now on disk
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            ::pause();
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    EXPECT_EQ(ReadAll(p), "old");
    EXPECT_EQ(Names(Dir), std::set<std::string>{"photo.bmp"});
}

TEST_F(SafeSaveTest, NamesNearTheSystemLimitSave) {
    std::string name;
    // Only three bytes remain below the limit, so a scratch name made by adding a longer suffix to
    // this one would be refused by the system.
    for (int i = 0; i < 124; ++i) name += "ą"; // 248 bytes
    name += ".bmp";                            // 252 of the 255 a name may have
    const fs::path p = Dir / name;
    WriteFileAtomic(p.string(), Bytes("first"));
    WriteFileAtomic(p.string(), Bytes("second")); // over the existing file
    EXPECT_EQ(ReadAll(p), "second");
    EXPECT_EQ(Names(Dir), std::set<std::string>{name});
}

TEST_F(SafeSaveTest, FolderOrMissingFolderIsRefused) {
    fs::create_directories(Dir / "folder.bmp");
    EXPECT_THROW(WriteFileAtomic((Dir / "folder.bmp").string(), Bytes("x")), Error);
    EXPECT_THROW(WriteFileAtomic((Dir / "none" / "a.bmp").string(), Bytes("x")), Error);
    // The missing folder "none" is not created along the way either.
    EXPECT_EQ(Names(Dir), std::set<std::string>{"folder.bmp"});
}

} // namespace
