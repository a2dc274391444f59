// rasto-cli apply, run as a separate process on small files made by another program, and apply
// and convert on large files made here.
//
// Each case is one line: the operations and options, the input file and the FNV-1a checksum of
// the output file. The same case also checks the output's pixels against the operations done one
// pixel at a time by the reference routines, so a checksum is only ever taken from a result whose
// pixels are right.
#include "../effects/ReferenceEffects.h"
#include "../formats/FormatTestSupport.h"

#include "document/Files.h"
#include "effects/EffectCommands.h"
#include "raster/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace rasto;
namespace fs = std::filesystem;

namespace {

// Ends in a slash, so a case's file name can be appended as it stands.
const std::string kData = RASTO_TEST_DATA "/cli/data/";

// Args is read twice, by the shell that runs the program and by Split for the expected picture.
// Keep it to plain words parted by spaces: quotes or shell characters would mean different things
// to the two readers.
struct CliCase {
    // Becomes part of the test's name and of the output file's name, so it must be unique and made
    // of letters, digits and underscores.
    const char* Name;
    const char* Args; // operations and options after IN OUT
    const char* Input;
    // Covers the whole output file, headers and palette included, so a change in how files are
    // written shows here even when every pixel stays right.
    std::uint64_t Checksum;
};

const CliCase kCases[] = {
    {"blur", "blur", "small24.bmp", 0x7ca11b464abcaedbull},
    {"blur_more", "blur-more", "small24.bmp", 0xaaacf055d4065cc3ull},
    {"noise", "noise", "small24.bmp", 0x298f1420de79599ull},
    {"noise_twice_then_blur", "noise noise blur", "small8.bmp", 0xe0069e27819a9a5bull},
    {"light_4bit", "light", "small4.bmp", 0x375b70854469c35dull},
    {"light_8bit", "light", "small8.bmp", 0x279ce613c4b8760cull},
    {"dark", "dark", "small24.bmp", 0x4b9ca78c40659c51ull},
    {"negative_8bit", "negative", "small8.bmp", 0x77abf4a2d7dd4b78ull},
    {"remove_red", "remove-red", "small24.bmp", 0x4f21f7b9aa3e5c3dull},
    {"remove_green", "remove-green", "small4.bmp", 0x847c2a5bbd37fd19ull},
    {"remove_blue", "remove-blue", "small24.bmp", 0xf6fff896d0c36702ull},
    {"flip_vertical", "flip-vertical", "small8.bmp", 0x9e254c3b14bf111full},
    {"flip_horizontal", "flip-horizontal", "small4.bmp", 0x604dd083d4059880ull},
    {"old_tv", "old-tv", "small24.bmp", 0x7d9261892821a468ull},
    {"rotate_left", "rotate-left", "small8.bmp", 0x38c0386b2e4fb66dull},
    {"rotate_right", "rotate-right", "small24.bmp", 0x1bd0fd96a0c92300ull},
    {"hlines_default_pen", "hlines", "small24.bmp", 0x68a6f0d51d63f3a6ull},
    {"hlines_red_pen", "hlines --pen FF0000", "small24.bmp", 0xc1c16ff88323f66dull},
    {"vlines_pen_first", "--pen 00C0FF vlines", "small8.bmp", 0xd815fcc300b4a796ull},
    {"depth_32", "depth-32", "small24.bmp", 0xff39ad04d2ffd154ull},
    {"depth_24", "depth-24", "small8.bmp", 0x465a1b24aa447f70ull},
    {"depth_16", "depth-16", "small24.bmp", 0x498988fcb727893dull},
    {"depth_15", "depth-15", "small24.bmp", 0xe991f8764178c243ull},
    {"depth_8", "depth-8", "small24.bmp", 0x6970051a5bdeb5f8ull},
    {"depth_4", "depth-4", "small24.bmp", 0x1b00fb7dce659fceull},
    {"depth_1", "depth-1", "small8.bmp", 0x466a834b7d94f048ull},
    {"clear_default_brush", "clear", "small8.bmp", 0x965d84018c3ec3fcull},
    {"clear_brush", "clear --brush 336699", "small24.bmp", 0x6ec4416da48433a9ull},
    {"depth_4_light_rotate", "depth-4 light rotate-left", "small24.bmp", 0x578583a7f3df121eull},
};

// Any run of white space parts two words, and an empty string gives an empty list.
std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Takes RRGGBB: "00C0FF" is 0x00C0FF, which gives red 0, green 192 and blue 255. Nothing is
// checked here, so the table has to hold well-formed colours.
TColor ParseHex(const std::string& s) {
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The 64-bit form: each byte is xored in before the multiplication, and the product wraps modulo
// 2^64, which unsigned arithmetic guarantees. The order of the two steps matters, since swapping
// them gives another hash and breaks every stored checksum.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// A scratch path of this test process: CTest runs the cases side by side, and other builds' tests
// may run at the same time.
fs::path Scratch(const std::string& name) {
    return fs::path(testing::TempDir()) / (std::to_string(::getpid()) + "-" + name);
}

// Status is the exit code, or -1 when the command did not end by exiting. Err is all that was
// written to the standard error stream.
struct CliResult {
    int Status;
    std::string Err;
};

// Waits for the program to finish. The arguments go through the shell, so callers put paths in
// single quotes themselves. Every call uses the same file for the error text, so two calls in one
// process must not overlap.
CliResult RunCli(const std::string& args) {
    fs::path err = Scratch("rasto-cli-stderr.txt");
    std::string command = std::string("'") + RASTO_CLI + "' " + args + " 2>'" + err.string() + "'";
    int status = std::system(command.c_str());
    std::stringstream text;
    {
        std::ifstream in(err);
        text << in.rdbuf();
    }
    fs::remove(err);
    // std::system returns a wait status, not the exit code itself, so the code has to be unpacked
    // before it can be compared with 1 or 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The operations of a case done by the reference routines, as one fresh program run does them.
Bitmap Expected(const CliCase& c) {
    Bitmap picture = OpenPicture(kData + c.Input);
    std::vector<std::string> words = Split(c.Args);
    TColor pen = clBlack, brush = clWhite;
    // Options are gathered before any operation is done, because they hold for the whole run
    // wherever they stand: "--pen 00C0FF vlines" draws with that pen just as "hlines --pen FF0000"
    // does with its own. The bound i + 1 keeps the value's index inside the list, also when the
    // list is empty.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "--pen") pen = ParseHex(words[i + 1]);
        if (words[i] == "--brush") brush = ParseHex(words[i + 1]);
    }
    RandomGenerator random; // seed 0, as at program start
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--pen" || w == "--brush") {
            // Steps over the option's value, which would otherwise be looked up as an operation.
            ++i;
        } else if (const EffectCommand* e = FindEffectByCliName(w)) {
            // Only the name is taken from the program's effect table; the pixels come from the
            // reference routine. The generator is made once outside the loop, so both steps of
            // "noise noise blur" are given the same one, not a fresh one each.
            reference::Command(e->CliName, picture, pen, random);
        } else if (const DepthCommand* d = FindDepthByCliName(w)) {
            // Depth changes use the library's own conversion, so these cases compare the program's
            // run with the same conversion done in this process.
            picture.SetPixelFormat(d->Format);
        } else {
            // Whatever is left must be "clear"; a misspelt operation in the table is reported
            // here.
            EXPECT_EQ(w, "clear");
            // The new picture takes only the size of the old one, not its pixel format.
            Bitmap blank(picture.Width(), picture.Height());
            for (int y = 0; y < blank.Height(); ++y)
                for (int x = 0; x < blank.Width(); ++x) blank.SetPixel(x, y, brush);
            picture = blank;
        }
    }
    return picture;
}

class Apply : public testing::TestWithParam<CliCase> {};

// The order of the checks matters: a failed ASSERT returns at once, so the checksum is compared
// only after size and pixels have passed. It also leaves the output file in place.
TEST_P(Apply, PixelsMatchTheReferenceAndTheChecksum) {
    const CliCase& c = GetParam();
    fs::path out = Scratch(std::string("apply-") + c.Name + ".bmp");
    // A file left from an earlier run must not be taken for this run's output.
    fs::remove(out);
    CliResult run = RunCli("apply '" + kData + c.Input + "' '" + out.string() + "' " + c.Args);
    ASSERT_EQ(run.Status, 0) << run.Err;

    Bitmap got = OpenPicture(out.string());
    Bitmap want = Expected(c);
    // The loops below read both pictures at the expected one's coordinates, so the sizes have to
    // agree first.
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    // A device-format picture is saved with 32 bits a pixel.
    PixelFormat saved = want.Format() == PixelFormat::Device ? PixelFormat::Bit32 : want.Format();
    EXPECT_EQ(got.Format(), saved);
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << "at " << x << "," << y;

    std::uint64_t sum = Fnv1a(ReadFileBytes(out.string()));
    // A mismatch prints the sum in the table's notation. Leading zeros are dropped, which is why
    // the "noise" entry has 15 digits.
    EXPECT_EQ(sum, c.Checksum) << std::hex << "0x" << sum;
    fs::remove(out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Apply, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ApplyFailures, ExitStatusMessageAndNothingLeftBehind) {
    fs::path dir = Scratch("apply-failures");
    fs::create_directories(dir);
    // Already quoted and followed by a space, while the output path below is bare and gets its
    // quotes in each case.
    std::string in = "'" + kData + "small24.bmp' ";
    std::string out = (dir / "out.bmp").string();

    struct Case {
        const char* Name;
        std::string Args;
        // 1 when a file cannot be read or written, 2 when the command line itself is wrong.
        int Status;
        const char* Message; // nullptr: the usage text
    };
    // The directory "no" is never created, which makes that output unwritable whatever rights the
    // user has.
    const Case cases[] = {
        {"missing input", "apply '" + (dir / "none.bmp").string() + "' '" + out + "' blur", 1,
         "Nie można otworzyć pliku.\n"},
        {"unknown operation", "apply " + in + "'" + out + "' blur sharpen", 2, nullptr},
        {"no operation", "apply " + in + "'" + out + "'", 2, nullptr},
        {"short colour", "apply " + in + "'" + out + "' hlines --pen FFF", 2, nullptr},
        {"colour missing", "apply " + in + "'" + out + "' hlines --brush", 2, nullptr},
        {"unwritable output", "apply " + in + "'" + (dir / "no" / "out.bmp").string() + "' blur", 1,
         "Nie można zapisać pliku.\n"},
        {"unknown output type", "apply " + in + "'" + (dir / "out.xyz").string() + "' blur", 1,
         "Nie można zapisać pliku.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(out);
        CliResult run = RunCli(c.Args);
        EXPECT_EQ(run.Status, c.Status);
        // The message must be the entire error output, line end included; for the usage text a
        // part is enough.
        if (c.Message)
            EXPECT_EQ(run.Err, c.Message);
        else
            EXPECT_NE(run.Err.find("usage:"), std::string::npos);
        // Looks for out.bmp only; a file of another name, such as out.xyz, is found by the scan of
        // the directory after the loop.
        EXPECT_FALSE(fs::exists(out));
    }
    // Only the files the cases meant to leave: none.
    for (const auto& entry : fs::directory_iterator(dir))
        ADD_FAILURE() << "left behind: " << entry.path();
    fs::remove_all(dir);
}

TEST(ApplyFailures, ExistingOutputKeptWhenTheCommandFails) {
    fs::path out = Scratch("apply-existing.bmp");
    {
        // The inner block closes the stream, so the contents are on disk before the program
        // starts.
        std::ofstream f(out, std::ios::binary);
        f << "old contents";
    }
    // The first operation is valid and the second is unknown, so the output must stay untouched
    // even though part of the command could have been done.
    EXPECT_EQ(RunCli("apply '" + kData + "small24.bmp' '" + out.string() + "' blur sharpen").Status,
              2);
    std::vector<std::uint8_t> bytes = ReadFileBytes(out.string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old contents");
    fs::remove(out);
}

// Files larger than the first bytes that opening reads, so that their rows are read and written
// in batches: more rows than one batch takes, odd widths whose rows end in padding, and garbage
// in that padding (the random bytes fill the whole rows). The checksums pin the bytes written: how
// the rows travel must not change one of them.
TEST(LargeFiles, ConvertAndApplyWriteTheSameBytes) {
    struct Case {
        const char* Name;
        PixelFormat Format;
        // Rows are padded to 4 bytes: 601 pixels of 24 bits take 1803 bytes and one of padding,
        // 301 of 16 bits take 602 and two. At 1 bit the row is exactly 76 bytes, with 7 unused
        // bits in the last; at 32 bits there is no padding.
        int Width;
        bool TopDown;
        const char* Command; // after IN OUT
        const char* Out;
        std::uint64_t Checksum;
    };
    const Case cases[] = {
        {"1 bit", PixelFormat::Bit1, 601, false, "convert", "out.bmp", 0x67be2d72d8b36578ull},
        {"4 bit", PixelFormat::Bit4, 601, false, "convert", "out.bmp", 0x31fada0391406d4eull},
        {"8 bit", PixelFormat::Bit8, 601, false, "convert", "out.bmp", 0x632267aec4f6b800ull},
        {"15 bit", PixelFormat::Bit15, 301, false, "convert", "out.bmp", 0xae8a8cec6f3f7f0dull},
        {"16 bit", PixelFormat::Bit16, 301, false, "convert", "out.bmp", 0xe2ae6ba4ffc767c2ull},
        {"24 bit", PixelFormat::Bit24, 601, false, "convert", "out.bmp", 0xb3dac9f38e283b46ull},
        {"24 bit top-down", PixelFormat::Bit24, 601, true, "convert", "out.bmp",
         0x65eb2a3cc4a1494aull},
        {"32 bit", PixelFormat::Bit32, 301, false, "convert", "out.bmp", 0x7bf5b40169d87f9dull},
        {"24 bit as pcx", PixelFormat::Bit24, 601, false, "convert", "out.pcx",
         0x4bbcc10534f0139full},
        {"negative", PixelFormat::Bit24, 601, false, "negative", "out.bmp", 0x26eb81310298c992ull},
        {"clear", PixelFormat::Bit8, 601, false, "clear", "out.bmp", 0xf4446948fc05fd3eull},
        {"rotate left", PixelFormat::Bit24, 601, false, "rotate-left", "out.bmp",
         0xc461e83b7e648907ull},
    };
    constexpr int kHeight = 1100;
    const fs::path dir = Scratch("large-files");
    fs::create_directories(dir);
    // The fixed seed makes the files, and so the checksums, repeatable. One generator is handed to
    // each case in turn, so add new cases at the end: what an earlier case draws can change the
    // files of later ones.
    std::mt19937 random(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> file =
            test::RandomBmpFile(c.Format, c.Width, kHeight, c.TopDown, random);
        // Guards the point of the test: a smaller file would not be read in batches. The 1-bit
        // case is the tightest, with 76 * 1100 = 83600 bytes of rows.
        ASSERT_GT(file.size(), kFileStartBytes);
        const fs::path in = dir / "in.bmp", out = dir / c.Out;
        test::WriteBytes(in.string(), file);
        const std::string command = std::string(c.Command);
        const std::string args =
            command == "convert" ? "convert '" + in.string() + "' '" + out.string() + "'"
                                 : "apply '" + in.string() + "' '" + out.string() + "' " + command;
        CliResult run = RunCli(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::vector<std::uint8_t> written = ReadFileBytes(out.string());
        // Converting keeps the picture, so the output can be compared with the input. The
        // operations change it, and here they are held by their checksums alone.
        if (command == "convert") {
            Bitmap opened = OpenPicture(in.string()), saved;
            saved.LoadFromStream(written);
            EXPECT_TRUE(SamePicture(opened, saved));
        }
        const std::uint64_t sum = Fnv1a(written);
        // EXPECT lets the remaining cases run, so one run prints every checksum that differs.
        EXPECT_EQ(sum, c.Checksum) << std::hex << "0x" << sum;
        fs::remove(out);
    }
    fs::remove_all(dir);
}

} // namespace
