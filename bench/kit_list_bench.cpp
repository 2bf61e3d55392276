// The painted list with 50,000 rows: setting its rows and painting one frame.
#include "bench_app.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/virtual_list.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace kelto {
namespace {

constexpr int kRows = 50'000;

// Widgets need a QApplication before they are constructed, so each benchmark calls this first; a
// filter may run any one of them alone.
QApplication& app() { return bench_app("kelto-kit-bench"); }

// Explorer-like rows: indent, chevron or file icon, folder icon, elided name, change badge.
std::vector<ListRow> explorer_rows() {
    std::vector<ListRow> rows;
    rows.reserve(kRows);
    const Theme& t = theme();
    // One row in ten is a folder, and one in fifty also has a badge, always on a folder. Row 100,
    // for example, is a folder indented by 14 * 4 = 56 with the badge number 3.
    for (int i = 0; i < kRows; ++i) {
        const bool dir = i % 10 == 0;
        ListRow row;
        row.indent = 14 * (i % 6);
        std::vector<RowCell> line;
        line.push_back(RowIcon{dir ? "icons/chevron-right.svg" : "icons/file-text.svg", t.color(ThemeColor::TextMuted), 13});
        if (dir) line.push_back(RowIcon{"icons/folder.svg", t.color(ThemeColor::TextMuted), 14});
        line.push_back(RowText{QStringLiteral("source_file_number_%1_with_a_longer_name.cpp").arg(i),
                               t.color(dir ? ThemeColor::TextPrimary : ThemeColor::TextSecondary), kTextXs, 400, true});
        if (i % 50 == 0) {
            line.push_back(RowDot{t.color(ThemeColor::Amber), 6});
            line.push_back(RowText{QString::number(i % 97), t.color(ThemeColor::TextMuted)});
        }
        // Moving the cells and then the row avoids copying their strings, which matters where
        // building is part of the measured time.
        row.lines.push_back(std::move(line));
        rows.push_back(std::move(row));
    }
    return rows;
}


void BM_ListSetRows(benchmark::State& state) {
    app();
    VirtualList list("explorer-tree-scroll", "tree-row", {.row_height = 24});
    list.resize(300, 800);
    const std::vector<ListRow> rows = explorer_rows();
    for (auto _ : state) {
        state.PauseTiming();
        // set_rows() is given a vector to consume, so every iteration needs its own; the copy is
        // made while the clock is stopped.
        std::vector<ListRow> copy = rows;
        state.ResumeTiming();
        list.set_rows(std::move(copy));
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ListSetRows)->Unit(benchmark::kMillisecond);

// What a render does: describe every row afresh, then hand them over.
void BM_ListBuildAndSetRows(benchmark::State& state) {
    app();
    VirtualList list("explorer-tree-scroll", "tree-row", {.row_height = 24});
    list.resize(300, 800);
    // Building the rows is timed here, so the gap to BM_ListSetRows is roughly the cost of
    // describing them.
    for (auto _ : state) list.set_rows(explorer_rows());
}
BENCHMARK(BM_ListBuildAndSetRows)->Unit(benchmark::kMillisecond);

// One frame of a 300 x 800 list scrolled to the middle of 50,000 rows.
void BM_ListPaintFrame(benchmark::State& state) {
    app();
    VirtualList list("explorer-tree-scroll", "tree-row", {.row_height = 24});
    list.resize(300, 800);
    list.set_rows(explorer_rows());
    list.show();
    // The scroll range depends on the rows and the height, so both are set before the maximum is
    // read.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    // One image serves all iterations, which keeps its allocation out of the frame time.
    QImage frame(list.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        list.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ListPaintFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelto
