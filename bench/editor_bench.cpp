// The code editor on large files: open and first paint, a keystroke at the end (re-parse and
// repaint), and scrolling frames while the background parse may still run.

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/diff_view.hpp"

namespace {

// The generators stop once they reach 512 bytes below this size. Their records are shorter than
// 512 bytes, so the last one cannot push a sample over 10,485,760.
constexpr std::size_t kTenMiB = 10 * 1024 * 1024;

// Just under the editor's 10 MiB limit of varied TypeScript.
const std::string& typescript_10mib() {
    // Built on the first call and kept for the run, so later calls return the same text at no
    // cost. The record number varies the names, which keeps the text from being one repeated
    // block.
    static const std::string text = [] {
        std::string out;
        for (int i = 0; out.size() < kTenMiB - 512; ++i) {
            out += "export interface Record" + std::to_string(i) + " {\n  id: number;\n  name: string;\n}\n\n";
            out += "/** Loads record " + std::to_string(i) + ". */\nexport async function load" + std::to_string(i) +
                   "(id: number): Promise<Record" + std::to_string(i) + "> {\n  const url = `/api/items/${id}`;\n"
                   "  const response = await fetch(url, { method: 'GET' });\n  if (!response.ok) {\n"
                   "    throw new Error(\"failed \" + id);\n  }\n  return (await response.json()) as Record" +
                   std::to_string(i) + ";\n}\n\n";
        }
        return out;
    }();
    return text;
}

// 100,000 lines of Rust.
const std::string& rust_100k_lines() {
    static const std::string text = [] {
        std::string out;
        // The number goes into the type name, the comment and the method body, so no two items are
        // the same.
        for (int i = 0; i < 10000; ++i) {
            out += "/// Item " + std::to_string(i) + "\n#[derive(Debug, Clone)]\npub struct Item" + std::to_string(i) +
                   " { value: u64 }\n\nimpl Item" + std::to_string(i) + " {\n    pub fn double(&self) -> u64 {\n"
                   "        self.value * 2 + " + std::to_string(i) + "\n    }\n}\n";
        }
        return out;
    }();
    return text;
}

// A minified file: 10 MiB of JSON on one line.
const std::string& json_one_line() {
    static const std::string text = [] {
        std::string out = "[";
        for (int i = 0; out.size() < kTenMiB - 512; ++i) {
            out += "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i) + "\",\"tags\":[\"a\",\"b\"]},";
        }
        // Each record ends with a comma, so an empty object closes the list and the text remains
        // valid JSON.
        out += "{}]";
        return out;
    }();
    return text;
}

// The first megabyte of the TypeScript sample, cut at a line end.
const std::string& typescript_1mb() {
    static const std::string text = [] {
        const std::string& all = typescript_10mib();
        // The search starts at byte 1,000,000 and the newline itself is kept: one found at
        // 1,000,040 gives 1,000,041 bytes.
        return all.substr(0, all.find('\n', 1000 * 1000) + 1);
    }();
    return text;
}

// Samples by name: "typescript" (10 MiB), "typescript_1mb", "rust" (100,000 lines), "json" (one line).
const std::string& sample(std::string_view name) {
    // Any name not listed here gets the Rust text, so a misspelt name does not fail.
    if (name == "json") {
        return json_one_line();
    }
    if (name == "typescript_1mb") {
        return typescript_1mb();
    }
    return name == "typescript" ? typescript_10mib() : rust_100k_lines();
}

// Cuts a sample name at its first underscore: "typescript_1mb" becomes "typescript". A name
// without one is returned whole, since substr accepts npos as a length.
std::string_view language_of(std::string_view name) { return name.substr(0, name.find('_')); }

// Returns a shown editor of a fixed size, so each benchmark paints the same area. The background
// parse may still be running; callers that need a parsed text call finish_parsing() next.
std::unique_ptr<kelto::CodeEditor> open_editor(std::string_view name) {
    auto editor = std::make_unique<kelto::CodeEditor>(language_of(name), sample(name), false);
    editor->resize(1200, 800);
    editor->show();
    return editor;
}

void BM_OpenAndFirstPaint(benchmark::State& state, std::string_view language) {
    // Generates the text ahead of the loop, so the first iteration does not pay for it.
    sample(language);
    for (auto _ : state) {
        auto editor = open_editor(language);
        // Showing a widget only schedules its painting; grab() renders it at once, so the first
        // paint falls inside the time.
        benchmark::DoNotOptimize(editor->grab());
        state.PauseTiming();
        editor.reset();  // stops the background parse
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(sample(language).size());
}

// The time covers opening the editor, the whole parse and the editor's destruction at the end of
// each iteration.
void BM_FullParse(benchmark::State& state, std::string_view language) {
    for (auto _ : state) {
        auto editor = open_editor(language);
        editor->highlighter().finish_parsing();
    }
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets each event go on to the widget, so counting does not change what is
    // painted.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

void BM_KeystrokeAtEnd(benchmark::State& state, std::string_view language) {
    auto editor = open_editor(language);
    editor->focus();
    // The keystrokes must start from a finished parse; otherwise the first ones would be measured
    // against the initial parse of the whole file.
    editor->highlighter().finish_parsing();
    // The largest line number lies past the end of each sample, so no line count is needed here.
    editor->move_caret_to_line(UINT32_MAX);
    // Paints once before the counter is installed, so the opening paint is in neither the count
    // nor the time.
    editor->grab();
    PaintCounter counter;
    // The filter sits on the viewport because a scroll area gets the paint events for its contents
    // there, not on the outer widget.
    editor->viewport()->installEventFilter(&counter);
    int background = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent delivers the key before it returns, so the event can live on the stack. Each
        // iteration adds to the text, which grows by one character at a time.
        QApplication::sendEvent(editor.get(), &press);
        // One turn of the event loop: the scheduled re-parse (or its hand-off to the worker) and
        // the repaint the edit requested.
        QApplication::processEvents();
        // Still parsing after one turn of the event loop means that this keystroke's re-parse was
        // not finished there.
        background += editor->highlighter().parsing() ? 1 : 0;
    }
    // Both counters are totals over all iterations, so compare them with the iteration count.
    state.counters["reparse_left_to_worker"] = background;
    state.counters["paints"] = counter.paints;
}

// Timed once the whole text is parsed, so the frames do not share the cores with the parse.
void BM_ScrollFrame(benchmark::State& state, std::string_view language) {
    auto editor = open_editor(language);
    editor->highlighter().finish_parsing();
    QScrollBar* bar = editor->verticalScrollBar();
    // About 97 jumps cross the whole range, so successive frames show different lines. A maximum
    // of 1,000 gives a step of 10. Short contents still get a step of 1.
    int step = std::max(1, bar->maximum() / 97);
    int value = 0;
    for (auto _ : state) {
        // Wraps to the top at the end of the range. The lower bound of 1 prevents a division by
        // zero when there is nothing to scroll.
        value = (value + step) % std::max(1, bar->maximum());
        bar->setValue(value);
        benchmark::DoNotOptimize(editor->grab());
    }
}

BENCHMARK_CAPTURE(BM_OpenAndFirstPaint, typescript_10mib, "typescript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndFirstPaint, rust_100k_lines, "rust")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndFirstPaint, json_10mib_one_line, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeAtEnd, typescript_10mib, "typescript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeAtEnd, typescript_1mb, "typescript_1mb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeAtEnd, rust_100k_lines, "rust")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeAtEnd, json_10mib_one_line, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollFrame, typescript_10mib, "typescript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollFrame, rust_100k_lines, "rust")->Unit(benchmark::kMillisecond);
// The re-parse after one keystroke, wherever it runs (the worker for large texts).
void BM_ReparseAfterKeystroke(benchmark::State& state, std::string_view language) {
    // Unlike BM_KeystrokeAtEnd, this one runs no event loop and paints nothing in the loop; it
    // waits until the parse is complete.
    auto editor = open_editor(language);
    editor->focus();
    editor->highlighter().finish_parsing();
    editor->move_caret_to_line(UINT32_MAX);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor.get(), &press);
        editor->highlighter().finish_parsing();
    }
}

BENCHMARK_CAPTURE(BM_ReparseAfterKeystroke, typescript_10mib, "typescript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReparseAfterKeystroke, rust_100k_lines, "rust")->Unit(benchmark::kMillisecond);
// A fixed count keeps the run short, since each iteration parses a whole large file.
BENCHMARK_CAPTURE(BM_FullParse, typescript_10mib, "typescript")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_FullParse, rust_100k_lines, "rust")->Unit(benchmark::kMillisecond)->Iterations(2);

// A 200,000-line diff: one file, hunks of context around changed, tab-indented lines.
const std::string& diff_200k_lines() {
    static const std::string text = [] {
        std::string out = "diff --git a/big.c b/big.c\n--- a/big.c\n+++ b/big.c\n";
        constexpr int kHunks = 20000;  // ten rows each
        for (int h = 0; h < kHunks; ++h) {
            const int line = h * 12 + 1;
            out += "@@ -" + std::to_string(line) + ",8 +" + std::to_string(line) + ",8 @@ int f" + std::to_string(h) + "()\n";
            for (int i = 0; i < 3; ++i) out += " \tint value" + std::to_string(i) + " = compute(" + std::to_string(h) + ");\n";
            // Doubling the hunk number gives each changed line its own value: hunk 5 uses 10 and
            // 11.
            for (int i = 0; i < 2; ++i) out += "-\t\treturn old_value(" + std::to_string(h * 2 + i) + ");\n";
            for (int i = 0; i < 2; ++i) out += "+\t\treturn new_value(" + std::to_string(h * 2 + i) + ", flags);\n";
            for (int i = 0; i < 3; ++i) out += " \t}\n";
        }
        return out;
    }();
    return text;
}

// One scrolling frame of the diff view: a jump to the next position and a full repaint.
void BM_DiffScrollFrame(benchmark::State& state, bool unified) {
    kelto::DiffView view;
    view.resize(1200, 800);
    view.set_unified(unified);
    // The patch text is generated and parsed here, before the loop, so the frames measure only
    // scrolling and painting.
    view.set_patches(kelto::patches_from_text(diff_200k_lines()));
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    const int step = std::max(1, bar->maximum() / 97);
    int value = 0;
    for (auto _ : state) {
        value = (value + step) % std::max(1, bar->maximum());
        bar->setValue(value);
        benchmark::DoNotOptimize(view.grab());
    }
    // Shows how many rows the chosen layout produced from the same diff.
    state.counters["rows"] = static_cast<double>(view.rows().size());
}

BENCHMARK_CAPTURE(BM_DiffScrollFrame, unified_200k_lines, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffScrollFrame, split_200k_lines, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen by the user is kept. This must come before the QApplication, which reads
    // the variable when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Made before the benchmarks run, because no widget may be created without it. Qt takes its
    // own options out of the arguments first, and the benchmark library then reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
