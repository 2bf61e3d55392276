// Opens one file the way an editor tab does (the document loader, then the code editor in a
// window) and reports, on one line: the time to the first frame with colours on screen, the time
// until highlighting settles, and the process's peak resident memory. For comparison scripts;
// not installed. Usage: kelto-open-file-probe FILE

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>

#include "kelto-documents/document.hpp"
#include "kelto-editor/code_editor.hpp"
#include "kelto-kit/kit.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kelto::install_kit(app);
    {
        // The running program has its fonts loaded before a file is opened: so does the probe.
        kelto::CodeEditor warm_up("text", "", false);
        warm_up.grab();
    }
    const auto start = Clock::now();
    auto document = kelto::load_document(argv[1]);
    if (!document) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    kelto::CodeEditor editor(document->language, std::move(document->text), false);
    editor.resize(1200, 800);
    editor.show();
    const kelto::TextBuffer& buffer = editor.buffer();
    const std::size_t screen_end = buffer.line_end(std::min<std::size_t>(buffer.line_count() - 1, 40));
    double first_colour = -1;
    while (first_colour < 0 || editor.highlighter().parsing()) {
        QApplication::processEvents();
        editor.viewport()->repaint();
        if (first_colour < 0 && !editor.highlighter().spans(0, screen_end).empty()) {
            first_colour = ms_since(start);
        }
        if (ms_since(start) > 120'000) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("first_colour_ms %.1f settled_ms %.1f peak_rss_mib %.1f\n", first_colour, ms_since(start),
                peak_rss_mib());
    return 0;
}
