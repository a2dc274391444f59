// rasto-cli: the editor's open, save, new-image and effect code on files, without a window.
#include "document/Files.h"
#include "document/NewImage.h"
#include "effects/EffectCommands.h"
#include "formats/Compress.h"
#include "raster/Error.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  rasto-cli info FILE\n"
    "  rasto-cli convert IN OUT\n"
    "  rasto-cli apply IN OUT OP [OP ...] [--pen RRGGBB] [--brush RRGGBB]\n"
    "  rasto-cli new W H TYPE RRGGBB OUT\n"
    "  rasto-cli jpeg IN OUT --degree N [--progressive]\n"
    "every command that writes OUT also takes --sync (flush OUT to disk before it replaces the old "
    "file)\n";

// Batch work leaves flushing to the system unless asked, as batch tools do.
rasto::Durability gDurability = rasto::Durability::Lazy;

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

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

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    rasto::Bitmap picture = rasto::OpenPicture(args[0]);
    std::printf("%d %d %s\n", picture.Width(), picture.Height(),
                rasto::FormatName(picture.Format()));
    return 0;
}

int Convert(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    rasto::Bitmap picture = rasto::OpenPicture(args[0]);
    rasto::SavePicture(picture, args[1], gDurability);
    return 0;
}

int New(const std::vector<std::string>& args) {
    long w, h, type;
    rasto::TColor color;
    if (args.size() != 5 || !ParseInt(args[0], 1, rasto::kMaxImageSide, w) ||
        !ParseInt(args[1], 1, rasto::kMaxImageSide, h) || !ParseInt(args[2], 0, 4, type) ||
        !ParseColor(args[3], color))
        return Usage();
    rasto::Bitmap picture = rasto::MakeNewPicture(static_cast<int>(w), static_cast<int>(h),
                                                  static_cast<int>(type), color);
    rasto::SavePicture(picture, args[4], gDurability);
    return 0;
}

// IN OUT --degree N [--progressive]: the JPEG optimizer's export at quality 100 - N. Degree 0 is
// what the optimizer's spin edit holds while 0 is being typed.
int Jpeg(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    long degree = -1;
    bool progressive = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--degree") {
            if (i + 1 >= args.size() || !ParseInt(args[++i], 0, 99, degree)) return Usage();
        } else if (args[i] == "--progressive") {
            progressive = true;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2 || degree < 0) return Usage();
    rasto::Bitmap picture = rasto::OpenPicture(files[0]);
    rasto::TCompress comp;
    comp.CompressionQuality = static_cast<int>(100 - degree);
    comp.Progressive = progressive;
    try {
        rasto::WriteFileAtomic(files[1], comp.CompressToStream(picture), gDurability);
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

// IN OUT OP [OP ...] [--pen RRGGBB] [--brush RRGGBB]; every operation is checked before IN is
// opened, so a misspelt one changes nothing.
int Apply(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<ApplyStep> steps;
    rasto::EffectInputs inputs;           // the pen swatch starts black
    rasto::TColor brush = rasto::clWhite; // the brush swatch white
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pen" || a == "--brush") {
            if (i + 1 >= args.size() ||
                !ParseColor(args[i + 1], a == "--pen" ? inputs.PenColor : brush))
                return Usage();
            ++i;
        } else if (files.size() < 2) {
            files.push_back(a);
        } else {
            ApplyStep step;
            if (!ParseStep(a, step)) return Usage();
            steps.push_back(step);
        }
    }
    if (files.size() != 2 || steps.empty()) return Usage();
    rasto::Bitmap picture = rasto::OpenPicture(files[0]);
    rasto::Bitmap spare; // the effects' work buffer, kept from one step to the next
    for (const ApplyStep& step : steps) {
        if (step.Effect)
            rasto::ApplyEffect(*step.Effect, picture, spare, inputs);
        else if (step.Depth)
            rasto::SetColorDepth(picture, step.Depth->Format);
        else
            rasto::ClearPicture(picture, brush);
    }
    rasto::SavePicture(picture, files[1], gDurability);
    return 0;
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
    std::string command = argv[1];
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--sync" && command != "info")
            gDurability = rasto::Durability::Flushed;
        else
            args.emplace_back(argv[i]);
    }
    try {
        if (command == "info") return Info(args);
        if (command == "convert") return Convert(args);
        if (command == "apply") return Apply(args);
        if (command == "new") return New(args);
        if (command == "jpeg") return Jpeg(args);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
