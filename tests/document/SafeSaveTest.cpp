#include "document/SafeSave.h"
#include "raster/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace rasto;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, const std::string& text, mode_t mode = 0644) {
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, static_cast<fs::perms>(mode));
}

struct stat Stat(const fs::path& p) {
    struct stat st {};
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
    pid_t pid = ::fork();
    if (pid == 0) {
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

class SafeSaveTest : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("rasto-save-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
class SafeSaveReachTest : public SafeSaveTest, public ::testing::WithParamInterface<ReachCase> {
protected:
    fs::path Target, SavedAs;
    void SetUp() override {
        SafeSaveTest::SetUp();
        Target = Dir / "picture.bmp";
        WriteFile(Target, "old picture", 0640);
        SavedAs = Target;
        if (GetParam().How == Reach::SymLink) {
            SavedAs = Dir / "link.bmp";
            fs::create_symlink("picture.bmp", SavedAs); // relative, as users make them
        } else if (GetParam().How == Reach::HardLink) {
            SavedAs = Dir / "second.bmp";
            fs::create_hard_link(Target, SavedAs);
        }
    }
};

TEST_P(SafeSaveReachTest, SavedBytesReachTheFileAndItsLinksStay) {
    const std::set<std::string> before = Names(Dir);
    const ino_t inode = Stat(Target).st_ino;
    WriteFileAtomic(SavedAs.string(), Bytes("new picture"));
    EXPECT_EQ(ReadAll(Target), "new picture");
    EXPECT_EQ(ReadAll(SavedAs), "new picture");
    EXPECT_EQ(Stat(Target).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(Dir), before) << "no scratch file stays, no link is replaced";
    switch (GetParam().How) {
    case Reach::SymLink:
        EXPECT_TRUE(S_ISLNK(Stat(SavedAs).st_mode));
        break;
    case Reach::HardLink:
        EXPECT_EQ(Stat(Target).st_ino, inode);
        EXPECT_EQ(Stat(Target).st_nlink, 2u);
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
    EXPECT_EQ(ReadAll(Target), whole);
    EXPECT_EQ(fs::file_size(Target), whole.size());
}

const ReachCase kReachCases[] = {
    {"ByName", Reach::Plain},
    {"ThroughSymbolicLink", Reach::SymLink},
    {"OneOfTwoHardLinks", Reach::HardLink},
};
INSTANTIATE_TEST_SUITE_P(Reach, SafeSaveReachTest, ::testing::ValuesIn(kReachCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SafeSaveTest, DanglingLinkIsWrittenThrough) {
    fs::create_symlink(Dir / "sub" / "made.bmp", Dir / "link.bmp");
    fs::create_directories(Dir / "sub");
    WriteFileAtomic((Dir / "link.bmp").string(), Bytes("fresh"));
    EXPECT_TRUE(S_ISLNK(Stat(Dir / "link.bmp").st_mode));
    EXPECT_EQ(ReadAll(Dir / "sub" / "made.bmp"), "fresh");
}

TEST_F(SafeSaveTest, NewFileGetsTheUsualPermissions) {
    mode_t mask = ::umask(022);
    WriteFileAtomic((Dir / "new.bmp").string(), Bytes("x"));
    ::umask(mask);
    EXPECT_EQ(Stat(Dir / "new.bmp").st_mode & 07777, 0644u);
}

TEST_F(SafeSaveTest, OwnerGroupAndModeOfAnotherUsersFileStay) {
    const fs::path p = Dir / "theirs.bmp";
    WriteFile(p, "old", 0640);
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
    EXPECT_THROW(WriteFileAtomic(p.string(), Bytes("replaced")), Error);
    EXPECT_EQ(ReadAll(p), "keep me");
    EXPECT_EQ(Names(Dir), std::set<std::string>{"locked.bmp"});
}

// A folder the saving user cannot add files to, holding a file that user may write. Root may add
// files anywhere, so as root the save runs as another user.
TEST_F(SafeSaveTest, WritableFileInReadOnlyFolderIsSavedInPlace) {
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
    int status = InChild([&] {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 3;
        WriteFileAtomic(p.string(), Bytes("saved"));
        return 0;
    });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(p), "saved");
    EXPECT_EQ(Names(folder), std::set<std::string>{"mine.bmp"});
}

TEST_F(SafeSaveTest, FileSizeLimitIsAnErrorNotADeath) {
    const fs::path p = Dir / "big.bmp";
    WriteFile(p, "old");
    int status = InChild([&] {
        IgnoreFileSizeSignal();
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            std::vector<std::uint8_t> big(1 << 20, 7);
            WriteFileAtomic(p.string(), big);
        } catch (const Error&) {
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
    EXPECT_EQ(Names(Dir), std::set<std::string>{"folder.bmp"});
}

} // namespace
