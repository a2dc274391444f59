/*
 * Runs the command-line program as a child process and checks its exit status, its text and the
 * files it writes. Command lines go through RunCli, apart from one test that needs its own shell
 * command to set a limit. Two tables of cases share one parameterised test that looks at status
 * and text alone; the tests with a folder of their own also reopen the written files in the test
 * process. The statuses expected are 0 for success, 1 with a fixed message for a picture that
 * cannot be opened or saved, and 2 for a refused command line.
 */
#include "document/Files.h"
#include "raster/Bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace rasto;
namespace fs = std::filesystem;

namespace {

// Status stays -1 when the shell could not be started or did not exit normally. No test expects
// -1, so such a run fails its status check.
struct CliRun {
    int Status = -1;
    std::string Output; // standard output and standard error together
};

// The arguments go to the shell unquoted: spaces separate words and shell characters keep their
// meaning, so a path passed here must hold neither.
CliRun RunCli(const std::string& args) {
    CliRun r;
    // popen captures standard output alone; the redirection brings the error messages into the
    // same pipe.
    std::string command = std::string(RASTO_CLI) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    // The pipe is read to its end before pclose, since a child blocked on a full pipe would never
    // exit.
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Output.append(buf.data(), n);
    int status = pclose(p);
    // pclose gives a wait status, not the exit code itself. A program killed by a signal shows up
    // as -1 or, when the shell reports it, as 128 plus the signal number; neither can pass for 0,
    // 1 or 2.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Data(const std::string& name) {
    return std::string(RASTO_TEST_DATA) + "/" + name;
}

// Gives each test a folder named by process id and test name, so that tests run at the same time
// in separate processes do not touch each other's files.
class CliTest : public ::testing::Test {
protected:
    fs::path Dir;
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("rasto-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    // Runs after a failed ASSERT too, so the folder goes away with whatever the test left in it.
    void TearDown() override { fs::remove_all(Dir); }
    std::string Out(const std::string& name) const { return (Dir / name).string(); }
};

// One command line and what it must give. Output is compared whole, line end included; a null
// Output leaves the text unchecked, except that status 2 requires the usage text.
struct LineCase {
    const char* Name;
    const char* Args; // {data} stands for the test data folder
    int Status;
    const char* Output;
};
// GoogleTest finds this by its name and shows the case's name in messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.Name;
}

// The line printed on success is width, height and then the bits a pixel, or "device" for a PNG.
// 5-5-5 and 5-6-5 files both store 16 bits a pixel, but are told apart as 15 and 16.
const LineCase kInfoCases[] = {
    {"bmp24", "info {data}/raster/data/rgb24.bmp", 0, "13 7 24\n"},
    {"bmp8", "info {data}/raster/data/pal8.bmp", 0, "13 7 8\n"},
    {"bmp_rle8", "info {data}/raster/data/rle8.bmp", 0, "13 7 8\n"},
    {"bmp4", "info {data}/raster/data/pal4.bmp", 0, "13 7 4\n"},
    {"bmp1", "info {data}/raster/data/mono1.bmp", 0, "13 7 1\n"},
    {"bmp565", "info {data}/raster/data/rgb565.bmp", 0, "13 7 16\n"},
    {"bmp555", "info {data}/raster/data/rgb555.bmp", 0, "13 7 15\n"},
    {"bmp32", "info {data}/raster/data/argb32.bmp", 0, "13 7 32\n"},
    {"bmp_core_header", "info {data}/raster/data/os2pal8.bmp", 0, "13 7 8\n"},
    {"png", "info {data}/formats/data/png/rgba16-interlaced.png", 0, "23 17 device\n"},
    {"not_a_bmp", "info {data}/raster/data/source.ppm", 1, "Nie można otworzyć pliku.\n"},
    {"unknown_extension", "info {data}/raster/data/README.md", 1, "Nie można otworzyć pliku.\n"},
    {"missing_file", "info {data}/no-such.bmp", 1, "Nie można otworzyć pliku.\n"},
    {"no_arguments", "", 2, nullptr},
    {"unknown_command", "frobnicate x", 2, nullptr},
    {"info_two_files", "info a.bmp b.bmp", 2, nullptr},
};

// Has no folder of its own, so its cases should be ones that write no file: either info or a
// command line that is refused.
class CliLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CliLineTest, StatusAndOutput) {
    const auto& c = GetParam();
    std::string args = c.Args;
    // Each search starts again from the front of the string, so the data folder's path must not
    // itself contain "{data}", or the loop would not end. The 6 below is the length of that mark.
    for (auto at = args.find("{data}"); at != std::string::npos; at = args.find("{data}"))
        args.replace(at, 6, RASTO_TEST_DATA);
    CliRun r = RunCli(args);
    EXPECT_EQ(r.Status, c.Status) << r.Output;
    if (c.Output) {
        EXPECT_EQ(r.Output, c.Output);
    }
    // Holds for both tables: a refused command line must explain itself, whatever the case says of
    // its output.
    if (c.Status == 2) {
        EXPECT_NE(r.Output.find("usage:"), std::string::npos);
    }
}

// The case's name becomes the last part of the test's name, as in
// Info/CliLineTest.StatusAndOutput/bmp24. GoogleTest takes only letters, digits and underscores
// there, and no name twice within one table.
INSTANTIATE_TEST_SUITE_P(Info, CliLineTest, ::testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Words and options that do not fit the command: each is refused with the usage text before any
// file is opened (the files named do not exist, so a case that got as far would exit 1).
const LineCase kUsageCases[] = {
    {"info_takes_no_sync", "info {data}/raster/data/rgb24.bmp --sync", 2, nullptr},
    {"convert_one_file", "convert {data}/no-such.bmp", 2, nullptr},
    {"convert_three_files", "convert {data}/no-such.bmp a.bmp b.bmp", 2, nullptr},
    {"convert_takes_no_pen", "convert {data}/no-such.bmp a.bmp --pen FF0000", 2, nullptr},
    {"apply_takes_no_degree", "apply {data}/no-such.bmp a.bmp blur --degree 5", 2, nullptr},
    {"apply_bad_second_pen", "apply {data}/no-such.bmp a.bmp hlines --pen FF0000 --pen red", 2,
     nullptr},
    {"new_four_words", "new 3 2 1 FF0000", 2, nullptr},
    {"new_six_words", "new 3 2 1 FF0000 a.bmp b.bmp", 2, nullptr},
    {"new_height_past_the_limit", "new 3 65536 1 FF0000 a.bmp", 2, nullptr},
    {"new_width_past_the_limit", "new 65536 3 1 FF0000 a.bmp", 2, nullptr},
    {"jpeg_without_degree", "jpeg {data}/no-such.bmp a.jpg", 2, nullptr},
    {"jpeg_degree_without_value", "jpeg {data}/no-such.bmp a.jpg --degree", 2, nullptr},
    {"jpeg_degree_100", "jpeg {data}/no-such.bmp a.jpg --degree 100", 2, nullptr},
    {"jpeg_bad_first_degree", "jpeg {data}/no-such.bmp a.jpg --degree 100 --degree 5", 2, nullptr},
    {"jpeg_takes_no_pen", "jpeg {data}/no-such.bmp a.jpg --degree 5 --pen FF0000", 2, nullptr},
    {"jpeg_options_only", "jpeg --degree 5 --progressive", 2, nullptr},
    // After "--" a word that names an option is one of the command's words.
    {"jpeg_flag_after_end_of_options", "jpeg {data}/no-such.bmp a.jpg --degree 5 -- --progressive",
     2, nullptr},
    {"jpeg_degree_after_end_of_options", "jpeg {data}/no-such.bmp a.jpg -- --degree 5", 2, nullptr},
};

// The prefix keeps these apart from the Info cases, so a name may occur in both tables.
INSTANTIATE_TEST_SUITE_P(Usage, CliLineTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each text starts with a line break, so it matches only at the start of a line. The command lines
// end with one too, so an option added to a command fails here until its text is updated; the
// sentence about --sync is left open at its end.
TEST(CliUsage, ShowsEveryCommandWithItsWordsAndOptions) {
    const CliRun r = RunCli("");
    ASSERT_EQ(r.Status, 2);
    for (const char* line : {
             "\n  rasto-cli info FILE\n",
             "\n  rasto-cli convert IN OUT\n",
             "\n  rasto-cli apply IN OUT OP [OP ...] [--pen RRGGBB] [--brush RRGGBB]\n",
             "\n  rasto-cli new W H TYPE RRGGBB OUT\n",
             "\n  rasto-cli jpeg IN OUT --degree N [--progressive]\n",
             "\nevery command that writes OUT also takes --sync",
         })
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << r.Output;
}

TEST_F(CliTest, ConvertKeepsPixelsAndFormatOfEveryBmpKind) {
    for (const char* name : {"rgb24.bmp", "pal8.bmp", "rle8.bmp", "pal4.bmp", "mono1.bmp",
                             "rgb565.bmp", "rgb555.bmp", "argb32.bmp", "os2pal8.bmp"}) {
        std::string in = Data(std::string("raster/data/") + name);
        CliRun r = RunCli("convert " + in + " " + Out("out.bmp"));
        ASSERT_EQ(r.Status, 0) << name << ": " << r.Output;
        // Both files are read by the same code in the test process, so a difference comes from
        // what the program wrote.
        Bitmap a = OpenPicture(in), b = OpenPicture(Out("out.bmp"));
        EXPECT_EQ(b.Format(), a.Format()) << name;
        // ASSERT stops at the first wrong pixel, so a bad picture of 13 x 7 gives one failure and
        // not up to 91.
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), a.Pixel(x, y)) << name;
    }
}

// PNG by its extension, both ways: a BMP of each palette kind to PNG and back keeps its colours.
TEST_F(CliTest, ConvertReadsAndWritesPng) {
    for (const char* name : {"rgb24.bmp", "pal8.bmp", "pal4.bmp", "mono1.bmp", "rgb565.bmp"}) {
        const std::string in = Data(std::string("raster/data/") + name);
        ASSERT_EQ(RunCli("convert " + in + " " + Out("out.png")).Status, 0) << name;
        ASSERT_EQ(RunCli("convert " + Out("out.png") + " " + Out("back.bmp")).Status, 0) << name;
        // A PNG opens as Device even when made from a palette picture, so the way back is judged
        // by pixels and not by format.
        EXPECT_EQ(OpenPicture(Out("out.png")).Format(), PixelFormat::Device) << name;
        const Bitmap a = OpenPicture(in), b = OpenPicture(Out("back.bmp"));
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), a.Pixel(x, y)) << name;
    }
}

// The name ends in .tif, which is no picture kind, so the source opens and it is the save that
// fails.
TEST_F(CliTest, FailedSaveLeavesTheExistingFileAndNoScratchFiles) {
    std::string out = Out("keep.tif");
    {
        FILE* f = std::fopen(out.c_str(), "wb");
        std::fputs("precious", f);
        std::fclose(f);
    }
    CliRun r = RunCli("convert " + Data("raster/data/rgb24.bmp") + " " + out);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Output, "Nie można zapisać pliku.\n");
    // 8 is the length of "precious"; fputs writes no terminating zero.
    EXPECT_EQ(fs::file_size(out), 8u);
    // The one entry is keep.tif itself; a scratch file left behind would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

    // Here the name is a good one and the folder is what is missing; the message must still be
    // that of saving, not of opening.
    CliRun intoMissingFolder =
        RunCli("convert " + Data("raster/data/rgb24.bmp") + " " + Out("no/such/folder/x.bmp"));
    EXPECT_EQ(intoMissingFolder.Status, 1);
    EXPECT_EQ(intoMissingFolder.Output, "Nie można zapisać pliku.\n");
}

// A picture with no pixels (a 0-byte BMP opens as one) converts to a file that opens again as
// that picture, or is refused and no file is made.
TEST_F(CliTest, AnEmptyPictureConvertsToWhatOpensAgainOrIsRefused) {
    const std::string in = Out("empty.bmp");
    // Opening for writing and closing at once makes the 0-byte file.
    std::fclose(std::fopen(in.c_str(), "wb"));
    struct Case {
        const char* Name;
        int Status;
        const char* Output;
    } cases[] = {
        {"again.bmp", 0, ""},
        {"empty.pcx", 0, ""},
        {"empty.gif", 0, ""},
        {"empty.jpg", 1, "Nie można zapisać pliku.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const CliRun r = RunCli("convert " + in + " " + Out(c.Name));
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Output, c.Output);
        if (c.Status == 0) {
            // Exit status 0 alone would not show that the file can be used, so the program has to
            // open its own result again.
            EXPECT_EQ(RunCli("info " + Out(c.Name)).Output, "0 0 device\n");
        } else {
            EXPECT_FALSE(fs::exists(Out(c.Name)));
        }
    }
    // The optimizer's export makes no JPEG of it either.
    const CliRun r = RunCli("jpeg " + in + " " + Out("export.jpg") + " --degree 10");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Output, "Nie można zapisać pliku.\n");
    EXPECT_FALSE(fs::exists(Out("export.jpg")));
}

// An 8-bit picture goes to the name first and a 1-bit one after it; Bit1 read back shows that the
// second took the place of the first.
TEST_F(CliTest, ConvertReplacesAnExistingFileWhole) {
    std::string out = Out("x.bmp");
    ASSERT_EQ(RunCli("convert " + Data("raster/data/pal8.bmp") + " " + out).Status, 0);
    ASSERT_EQ(RunCli("convert " + Data("raster/data/mono1.bmp") + " " + out).Status, 0);
    EXPECT_EQ(OpenPicture(out).Format(), PixelFormat::Bit1);
}

// The option is put before the words in one command and after them in the others. What is checked
// is that it is accepted and a picture still comes out, 13 x 7 like the source.
TEST_F(CliTest, SyncIsTakenByEveryCommandThatWrites) {
    const std::string in = Data("raster/data/pal8.bmp");
    EXPECT_EQ(RunCli("convert --sync " + in + " " + Out("a.bmp")).Status, 0);
    EXPECT_EQ(RunCli("apply " + in + " " + Out("b.bmp") + " negative --sync").Status, 0);
    EXPECT_EQ(RunCli("new 3 2 1 FF0000 " + Out("c.bmp") + " --sync").Status, 0);
    EXPECT_EQ(RunCli("jpeg " + in + " " + Out("d.jpg") + " --degree 10 --sync").Status, 0);
    EXPECT_EQ(OpenPicture(Out("b.bmp")).Width(), 13);
    EXPECT_EQ(OpenPicture(Out("d.jpg")).Height(), 7);
}

TEST_F(CliTest, EndOfOptionsMakesEveryLaterWordAFileNameOrAnOp) {
    const std::string in = Data("raster/data/pal8.bmp");
    EXPECT_EQ(RunCli("convert -- " + in + " " + Out("a.bmp")).Status, 0);
    EXPECT_EQ(OpenPicture(Out("a.bmp")).Width(), 13);
    // A file named as an option: here an OUT named "--sync", which has no picture extension.
    CliRun named = RunCli("new 3 2 1 FF0000 -- --sync");
    // Status 1 shows that "--sync" was counted as the fifth word, OUT. Taken as an option it would
    // leave four words, which is a usage error with status 2.
    EXPECT_EQ(named.Status, 1) << named.Output;
    EXPECT_EQ(named.Output, "Nie można zapisać pliku.\n");
    // Options before "--" still count, and a second "--" is a word.
    CliRun colours = RunCli("apply --pen 00FF00 -- " + in + " " + Out("b.bmp") + " hlines");
    EXPECT_EQ(colours.Status, 0) << colours.Output;
    // The second "--" counts as a word, which makes three where convert takes two.
    EXPECT_EQ(RunCli("convert -- " + in + " -- " + Out("c.bmp")).Status, 2);
}

// A file-size limit makes writes fail; the program reports it instead of dying of SIGXFSZ.
TEST_F(CliTest, FileSizeLimitGivesTheSaveError) {
    const std::string out = Out("big.bmp");
    // The limit is set in a shell of its own so that it does not bind the test process, and exec
    // puts the program in that shell's place. The picture needs 2000 x 2000 x 3 = 12,000,000 bytes
    // of pixels, far beyond a limit of one block.
    std::string command = "sh -c 'ulimit -f 1; exec " + std::string(RASTO_CLI) +
                          " new 2000 2000 4 FF0000 " + out + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string output;
    char buf[256];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int status = pclose(p);
    // WEXITSTATUS means something only after a normal exit, so the test stops here otherwise.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output, "Nie można zapisać pliku.\n");
    // Neither big.bmp nor a partly written scratch file may remain.
    EXPECT_TRUE(fs::is_empty(Dir));
}

// Options stand anywhere after the command, before the words too; an option given twice takes its
// last value.
TEST_F(CliTest, OptionsAnywhereAndTheLastOfAnOptionCounts) {
    const std::string in = Data("raster/data/pal8.bmp");
    ASSERT_EQ(RunCli("jpeg --degree 10 " + in + " " + Out("a.jpg")).Status, 0);
    ASSERT_EQ(RunCli("jpeg " + in + " " + Out("b.jpg") + " --degree 10").Status, 0);
    ASSERT_EQ(RunCli("jpeg " + in + " --degree 90 " + Out("c.jpg") + " --degree 10").Status, 0);
    // The files are compared byte by byte, which relies on the encoder giving the same bytes for
    // the same picture and degree.
    EXPECT_EQ(ReadFileBytes(Out("a.jpg")), ReadFileBytes(Out("b.jpg")));
    EXPECT_EQ(ReadFileBytes(Out("c.jpg")), ReadFileBytes(Out("b.jpg")));
    // Degree 90 must give other bytes than degree 10; otherwise the equal files above would not
    // show which value was used.
    ASSERT_EQ(RunCli("jpeg " + in + " " + Out("d.jpg") + " --degree 90").Status, 0);
    EXPECT_NE(ReadFileBytes(Out("d.jpg")), ReadFileBytes(Out("b.jpg")));

    const std::string photo = Data("raster/data/rgb24.bmp");
    ASSERT_EQ(
        RunCli("apply --pen 00FF00 " + photo + " " + Out("p.bmp") + " hlines --pen FF0000").Status,
        0);
    Bitmap lined = OpenPicture(Out("p.bmp"));
    // The first pen was green and the last red, so red shows that the last one counted. The second
    // point is in the last column, 12 of 0 to 12, so the line reaches the right edge.
    EXPECT_EQ(lined.Pixel(0, 0), clRed);
    EXPECT_EQ(lined.Pixel(12, 2), clRed);
}

// Ties the TYPE digits 0 to 4 to their pixel formats. In 1 bit there is no red, and the fill comes
// out black.
TEST_F(CliTest, NewMakesEachPictureType) {
    struct {
        const char* Type;
        PixelFormat Format;
        TColor Expected; // red filled, then converted
    } cases[] = {{"0", PixelFormat::Bit1, clBlack},
                 {"1", PixelFormat::Bit4, clRed},
                 {"2", PixelFormat::Bit8, clRed},
                 {"3", PixelFormat::Bit16, clRed},
                 {"4", PixelFormat::Bit24, clRed}};
    // The longest sides too: every pixel the colour, the last one included.
    for (const auto& c : cases)
        for (auto [w, h] : {std::pair{3, 2}, std::pair{65535, 1}, std::pair{1, 65535}}) {
            // 65535 is the longest side accepted; 65536 is among the refused cases of the usage
            // table.
            const std::string size = std::to_string(w) + " " + std::to_string(h);
            SCOPED_TRACE(size + " type " + c.Type);
            CliRun r = RunCli("new " + size + " " + c.Type + " FF0000 " + Out("n.bmp"));
            ASSERT_EQ(r.Status, 0) << r.Output;
            Bitmap b = OpenPicture(Out("n.bmp"));
            EXPECT_EQ(b.Format(), c.Format);
            // The size is asserted before the loops, which run to w and h and so would otherwise
            // ask for pixels outside a smaller picture.
            ASSERT_EQ(b.Width(), w);
            ASSERT_EQ(b.Height(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) ASSERT_EQ(b.Pixel(x, y), c.Expected) << x << "," << y;
        }
    // Just outside what is accepted: a type past the last one, a width of 0, and a colour that is
    // not written as RRGGBB.
    EXPECT_EQ(RunCli("new 3 2 5 FF0000 " + Out("n.bmp")).Status, 2);
    EXPECT_EQ(RunCli("new 0 2 1 FF0000 " + Out("n.bmp")).Status, 2);
    EXPECT_EQ(RunCli("new 3 2 1 red " + Out("n.bmp")).Status, 2);
}

} // namespace
