// The text field of "Opcje tekstu..." at its longest (32,767 characters): a paste of a whole
// field's text, and one keystroke at the end of a full field, each with the dialog painted
// afterwards (what the window is busy for), and the same until the preview of the new text is
// shown (it is built beside the window), for texts that shape slowly: combining marks on one
// letter, Arabic, Hebrew mixed with Latin and digits, scripts that no installed font holds
// (Devanagari, Thai, emoji joined by zero-width joiners), and Polish as the baseline.
//
// Each figure carries the peak resident memory of its run (VmHWM, reset before the run).
#include "BenchSupport.h"
#include "CountedErrors.h"
#include "ui/Dialogs.h"
#include "ui/TextFormU.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace rasto;

namespace {

constexpr int kFieldLength = 32767;

struct Script {
    const char* Name;
    const char16_t* Unit; // repeated to the field's length; the first character comes once
    const char16_t* First;
};

const Script kScripts[] = {
    {"Polish", u"Przykładowy Tekst ", u""},
    {"CombiningMarks", u"\u0301", u"a"},
    {"HebrewPoints", u"\u05B0\u05B1\u05B2", u"\u05D0"},
    {"ArabicHarakat", u"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652", u"\u0628"},
    {"Arabic", u"السلام عليكم ", u""},
    {"HebrewLatinDigits", u"abc אבג 123 ", u""},
    {"Devanagari", u"नमस्ते दुनिया ", u""},
    {"Thai", u"สวัสดีชาวโลก ", u""},
    {"EmojiZwj", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 ", u""},
};

// The script's text, `length` UTF-16 units long, never ending inside a surrogate pair.
QString TextOf(const Script& s, int length) {
    QString text = QString::fromUtf16(s.First);
    const QString unit = QString::fromUtf16(s.Unit);
    while (text.size() < length) text += unit;
    text.truncate(length);
    if (text.back().isHighSurrogate()) text.back() = QLatin1Char(' ');
    return text;
}

using bench::CountedErrors;

struct ShownForm {
    CountedErrors Errors;
    std::unique_ptr<TTextForm> Form = std::make_unique<TTextForm>(QStringLiteral("Rasto"));
    explicit ShownForm(bool shadow) {
        if (shadow) Form->Shadow->click();
        Form->show();
        Form->activateWindow();
        Form->Edit1->setFocus();
        QApplication::processEvents();
    }
    // What the user waits for after an input: the handlers, then the window painted; and with
    // `preview`, until the preview of the new text is there too.
    void Settle(bool preview) {
        Form->repaint();
        QApplication::processEvents();
        if (preview && !QTest::qWaitFor([this] { return !Form->PreviewPending(); }, 600000))
            std::abort();
    }
};

void Paste(benchmark::State& state) {
    const Script& s = kScripts[state.range(0)];
    ShownForm shown(state.range(1) != 0);
    QApplication::clipboard()->setText(TextOf(s, kFieldLength));
    shown.Errors.Count = 0;
    bench::ResetPeak();
    for (auto _ : state) {
        shown.Form->Edit1->selectAll();
        QTest::keyClick(shown.Form->Edit1, Qt::Key_V, Qt::ControlModifier);
        shown.Settle(state.range(2) != 0);
    }
    if (shown.Form->Edit1->text().size() != kFieldLength) state.SkipWithError("not pasted whole");
    state.counters["errors"] =
        benchmark::Counter(shown.Errors.Count, benchmark::Counter::kAvgIterations);
    state.counters["VmHWM_MB"] = static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
    state.SetLabel(s.Name);
}

void Keystroke(benchmark::State& state) {
    const Script& s = kScripts[state.range(0)];
    ShownForm shown(state.range(1) != 0);
    shown.Form->Edit1->setText(TextOf(s, kFieldLength - 1));
    shown.Form->Edit1->end(false);
    shown.Settle(true);
    shown.Errors.Count = 0;
    bench::ResetPeak();
    bool typed = false;
    for (auto _ : state) {
        // One character on, one off, so the field stays within its limit.
        QTest::keyClick(shown.Form->Edit1, typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
        shown.Settle(state.range(2) != 0);
    }
    state.counters["errors"] =
        benchmark::Counter(shown.Errors.Count, benchmark::Counter::kAvgIterations);
    state.counters["VmHWM_MB"] = static_cast<double>(bench::StatusKb("VmHWM:")) / 1024;
    state.SetLabel(s.Name);
}

void AllScripts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"script", "shadow", "untilPreview"});
    for (int i = 0; i < static_cast<int>(std::size(kScripts)); ++i)
        for (int shadow : {0, 1})
            for (int untilPreview : {0, 1}) b->Args({i, shadow, untilPreview});
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(Paste)->Apply(AllScripts);
BENCHMARK(Keystroke)->Apply(AllScripts);

} // namespace
