// rasto-cli: the editor's open, save, new-image and effect code on files, without a window.
//
// Every command is one row of kCommands: its name, its words and options, a line of help and its
// handler. The usage text is printed from the rows, and a row reads its command's part of the
// command line before the handler runs: a word that names one of the row's options is that option
// (the next word its value, when it takes one), any other word is one of the command's words.
#include "document/Files.h"
#include "document/NewImage.h"
#include "effects/EffectCommands.h"
#include "formats/Compress.h"
#include "raster/Error.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Option {
    const char* Name;  // "--pen"
    const char* Value; // the value's name in the usage ("RRGGBB"); nullptr for a flag
    bool Required;
};

// A command's part of the command line, as its row has read it.
struct CommandLine {
    std::vector<std::string> Words;
    // Every option given, in the order given, with its value ("" for a flag).
    std::vector<std::pair<std::string, std::string>> Options;
    // Batch work leaves flushing to the system unless asked, as batch tools do.
    rasto::Durability Durability = rasto::Durability::Lazy;
};

struct Command {
    const char* Name;
    const char* Words;        // "IN OUT OP"
    bool LastRepeats = false; // the last word may come again and again: "IN OUT OP [OP ...]"
    std::span<const Option> Options = {};
    bool WritesOut = false; // and so takes --sync
    const char* Help;
    int (*Run)(const CommandLine& line);
};

int Usage();

bool ParseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// RRGGBB as hexadecimal red, green, blue.
bool ParseColor(const std::string& s, rasto::TColor& out) {
    if (s.size() != 6) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (*end != '\0') return false;
    out = rasto::RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
}

int Info(const CommandLine& line) {
    rasto::Bitmap picture = rasto::OpenPicture(line.Words[0]);
    std::printf("%d %d %s\n", picture.Width(), picture.Height(),
                rasto::FormatName(picture.Format()));
    return 0;
}

int Convert(const CommandLine& line) {
    rasto::Bitmap picture = rasto::OpenPicture(line.Words[0]);
    rasto::SavePicture(picture, line.Words[1], line.Durability);
    return 0;
}

int New(const CommandLine& line) {
    const std::vector<std::string>& words = line.Words;
    long w, h, type;
    rasto::TColor color;
    if (!ParseInt(words[0], 1, rasto::kMaxImageSide, w) ||
        !ParseInt(words[1], 1, rasto::kMaxImageSide, h) || !ParseInt(words[2], 0, 4, type) ||
        !ParseColor(words[3], color))
        return Usage();
    rasto::Bitmap picture = rasto::MakeNewPicture(static_cast<int>(w), static_cast<int>(h),
                                                  static_cast<int>(type), color);
    rasto::SavePicture(picture, words[4], line.Durability);
    return 0;
}

// The JPEG optimizer's export at quality 100 - N. Degree 0 is what the optimizer's spin edit holds
// while 0 is being typed.
int Jpeg(const CommandLine& line) {
    long degree = -1;
    bool progressive = false;
    for (const auto& [name, value] : line.Options) {
        if (name == "--progressive")
            progressive = true;
        else if (!ParseInt(value, 0, 99, degree))
            return Usage();
    }
    rasto::Bitmap picture = rasto::OpenPicture(line.Words[0]);
    rasto::TCompress comp;
    comp.CompressionQuality = static_cast<int>(100 - degree);
    comp.Progressive = progressive;
    try {
        // A picture that makes no JPEG (no pixels) fails as a save does.
        rasto::WriteFileAtomic(line.Words[1], comp.CompressToStream(picture), line.Durability);
    } catch (const std::exception&) {
        throw rasto::Error(rasto::kSaveFailedText);
    }
    return 0;
}

// One operation of apply: an effect command, a colour-depth command or "Wyczyść".
struct ApplyStep {
    const rasto::EffectCommand* Effect = nullptr;
    const rasto::DepthCommand* Depth = nullptr; // neither: clear
};

bool ParseStep(const std::string& name, ApplyStep& step) {
    step = {};
    if ((step.Effect = rasto::FindEffectByCliName(name))) return true;
    if ((step.Depth = rasto::FindDepthByCliName(name))) return true;
    return name == rasto::kClearCommand.CliName;
}

// Every operation is checked before IN is opened, so a misspelt one changes nothing.
int Apply(const CommandLine& line) {
    rasto::EffectInputs inputs;           // the pen swatch starts black
    rasto::TColor brush = rasto::clWhite; // the brush swatch white
    for (const auto& [name, value] : line.Options)
        if (!ParseColor(value, name == "--pen" ? inputs.PenColor : brush)) return Usage();
    std::vector<ApplyStep> steps(line.Words.size() - 2);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!ParseStep(line.Words[i + 2], steps[i])) return Usage();
    rasto::Bitmap picture = rasto::OpenPicture(line.Words[0]);
    rasto::Bitmap spare; // the effects' work buffer, kept from one step to the next
    for (const ApplyStep& step : steps) {
        if (step.Effect)
            rasto::ApplyEffect(*step.Effect, picture, spare, inputs);
        else if (step.Depth)
            rasto::SetColorDepth(picture, step.Depth->Format);
        else
            rasto::ClearPicture(picture, brush);
    }
    rasto::SavePicture(picture, line.Words[1], line.Durability);
    return 0;
}

constexpr Option kApplyOptions[] = {{"--pen", "RRGGBB", false}, {"--brush", "RRGGBB", false}};
constexpr Option kJpegOptions[] = {{"--degree", "N", true}, {"--progressive", nullptr, false}};

constexpr Command kCommands[] = {
    {.Name = "info",
     .Words = "FILE",
     .Help = "prints W H FORMAT: the size and pixel format FILE opens with",
     .Run = Info},
    {.Name = "convert",
     .Words = "IN OUT",
     .WritesOut = true,
     .Help = "saves IN as OUT, in the format OUT's extension names",
     .Run = Convert},
    {.Name = "apply",
     .Words = "IN OUT OP",
     .LastRepeats = true,
     .Options = kApplyOptions,
     .WritesOut = true,
     .Help = "applies each OP to IN in turn as its menu command does and saves the result as OUT",
     .Run = Apply},
    {.Name = "new",
     .Words = "W H TYPE RRGGBB OUT",
     .WritesOut = true,
     .Help = "saves a new W x H picture of TYPE 0 to 4 (the New image dialog's order) in colour "
             "RRGGBB",
     .Run = New},
    {.Name = "jpeg",
     .Words = "IN OUT",
     .Options = kJpegOptions,
     .WritesOut = true,
     .Help =
         "writes IN as the JPEG optimizer exports it, at compression degree N (quality 100 - N)",
     .Run = Jpeg},
};

std::vector<std::string> SplitWords(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

int Usage() {
    std::string text = "usage:\n";
    for (const Command& c : kCommands) {
        text.append("  rasto-cli ").append(c.Name).append(" ").append(c.Words);
        if (c.LastRepeats) text.append(" [").append(SplitWords(c.Words).back()).append(" ...]");
        for (const Option& o : c.Options) {
            text.append(o.Required ? " " : " [").append(o.Name);
            if (o.Value) text.append(" ").append(o.Value);
            if (!o.Required) text.append("]");
        }
        text.append("\n      ").append(c.Help).append("\n");
    }
    text += "every command that writes OUT also takes --sync (flush OUT to disk before it replaces "
            "the old file)\n"
            "-- ends the options: every later word is a file name or an OP\n";
    std::fputs(text.c_str(), stderr);
    return 2;
}

// The words after the command read by its row; false when they do not fit it: an option without
// its value, a required option left out, too few words or too many. "--" ends the options: every
// word after it is one of the command's words, even one that names an option.
bool Read(const Command& c, const std::vector<std::string>& after, CommandLine& line) {
    bool options = true;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::string& a = after[i];
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && c.WritesOut && a == "--sync") {
            line.Durability = rasto::Durability::Flushed;
            continue;
        }
        auto o = options ? std::find_if(c.Options.begin(), c.Options.end(),
                                        [&](const Option& o) { return a == o.Name; })
                         : c.Options.end();
        if (o == c.Options.end()) {
            line.Words.push_back(a);
            continue;
        }
        if (o->Value && ++i == after.size()) return false;
        line.Options.emplace_back(o->Name, o->Value ? after[i] : "");
    }
    for (const Option& o : c.Options)
        if (o.Required && std::none_of(line.Options.begin(), line.Options.end(),
                                       [&](const auto& given) { return given.first == o.Name; }))
            return false;
    const std::size_t words = SplitWords(c.Words).size();
    return c.LastRepeats ? line.Words.size() >= words : line.Words.size() == words;
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Encoded files and codec work space are large buffers made one after another. Kept in the
    // heap when freed, each reuses the memory of one before it instead of faulting in fresh pages.
    // (Pixel memory has its own allocator.)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    rasto::IgnoreFileSizeSignal();
    if (argc < 2) return Usage();
    const std::string name = argv[1];
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return name == c.Name; });
    if (command == std::end(kCommands)) return Usage();
    CommandLine line;
    if (!Read(*command, std::vector<std::string>(argv + 2, argv + argc), line)) return Usage();
    try {
        return command->Run(line);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
