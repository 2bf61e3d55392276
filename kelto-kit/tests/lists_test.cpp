/*
 * Drives VirtualList through its viewport and checks its geometry, signals, row supply and
 * repaints, then checks a few smaller widgets and a wrapping layout. Rows come either stored,
 * through set_rows, or from a callback asked by index, and setting stored rows replaces the
 * callback. Tests that count paints or layout requests first let the initial show settle, then
 * count what one change causes.
 */
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/flow_layout.hpp"
#include "kelto-kit/pill_badge.hpp"
#include "kelto-kit/virtual_list.hpp"
#include "input_events.hpp"
#include "paint_counter.hpp"

#include <QTest>
#include <QVBoxLayout>

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::send_mouse;

// Each row has one line made of an icon at index 0 and a text at index 1; a later test reads the
// text by that index.
std::vector<ListRow> numbered_rows(int count) {
    std::vector<ListRow> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows[size_t(i)].lines = {{RowIcon{"icons/file-text.svg", Qt::gray, 13},
                                  RowText{QStringLiteral("file-%1.txt").arg(i), Qt::white, kTextXs, 400, true}}};
    return rows;
}

struct TreeList {
    QWidget window;
    VirtualList* list;

    TreeList() {
        window.resize(300, 400);
        list = new VirtualList("explorer-tree-scroll", "tree-row", {.row_height = 24, .padding = {0, 4, 0, 4}},
                               &window);
        list->setGeometry(0, 0, 300, 400);
        list->set_rows(numbered_rows(50'000));
        window.show();
    }
    // The position is in viewport coordinates, as row_rect gives it, and the events go straight to
    // the viewport.
    void click_row_at(QPoint viewport_pos, Qt::MouseButton button) {
        QWidget& vp = *list->viewport();
        send_mouse(vp, QEvent::MouseButtonPress, viewport_pos, button, button);
        send_mouse(vp, QEvent::MouseButtonRelease, viewport_pos, button, Qt::NoButton);
    }
};

TEST(VirtualList, FindsRowsByPositionAcrossFiftyThousandRows) {
    TreeList tree;
    // The height is the row heights plus 4 px of padding above and 4 below: 1,200,008 px.
    EXPECT_EQ(tree.list->content_height(), 8 + 50'000 * 24);
    // y = 4 + 72 + 5 = 81, and (81 - 4) / 24 rounds down to row 3.
    EXPECT_EQ(tree.list->row_at(QPoint(10, 4 + 24 * 3 + 5)), 3);
    EXPECT_EQ(tree.list->row_at(QPoint(10, 1)), -1);  // the padding above the first row

    tree.list->scroll_to_row(40'000);
    // The rectangle depends on the scroll position, so it is read after scrolling.
    const QRect rect = tree.list->row_rect(40'000);
    EXPECT_GE(rect.top(), 0);
    EXPECT_LE(rect.bottom(), tree.list->viewport()->height());
    EXPECT_EQ(tree.list->row_at(rect.center()), 40'000);
    EXPECT_FALSE(tree.list->grab().isNull());  // paints the rows in view
}

TEST(VirtualList, ReportsClicksRightPressesAndHoverByRowIndex) {
    TreeList tree;
    QSignalSpy clicked(tree.list, &VirtualList::row_clicked);
    QSignalSpy right(tree.list, &VirtualList::row_right_pressed);
    // Scrolled by 100 rows, so a list that ignored the scroll offset would report row 5 instead of
    // 105.
    tree.list->verticalScrollBar()->setValue(24 * 100);
    const QPoint on_row = tree.list->row_rect(105).center();

    tree.click_row_at(on_row, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 105);

    tree.click_row_at(on_row, Qt::RightButton);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 105);
    // The signal carries the point in window coordinates, not the viewport's.
    EXPECT_EQ(right.at(0).at(1).toPoint(), tree.list->viewport()->mapTo(&tree.window, on_row));
    EXPECT_EQ(clicked.count(), 1);

    send_mouse(*tree.list->viewport(), QEvent::MouseMove, on_row, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(tree.list->hovered_row(), 105);
    tree.list->set_rows(numbered_rows(10));  // the hovered row is gone
    EXPECT_EQ(tree.list->hovered_row(), -1);
}

TEST(VirtualList, ARowSourceIsAskedOnlyForTheRowsItPaints) {
    TreeList tree;
    const auto rows = numbered_rows(50'000);
    std::vector<int> described;
    // The callback refers to locals that are destroyed before tree; the set_rows call at the end
    // replaces it first.
    tree.list->set_row_source(50'000, [&](int index) {
        described.push_back(index);
        return rows[size_t(index)];
    });
    EXPECT_EQ(tree.list->row_count(), 50'000);
    EXPECT_TRUE(tree.list->rows().empty());
    // Setting a source describes no row yet; that waits until one is needed.
    EXPECT_TRUE(described.empty());
    tree.list->scroll_to_row(30'000);
    EXPECT_FALSE(tree.list->grab().isNull());
    ASSERT_FALSE(described.empty());
    // 400 / 24 is under 17, so about 18 rows can show, counting those cut at the edges; 20 leaves
    // a little room.
    EXPECT_LE(described.size(), 20u);  // the rows of one 400 px view
    for (int index : described) EXPECT_NEAR(index, 30'000, 20);
    // Row 7 is far out of view, so it is described on request. This comes after the loop because
    // the request adds 7 to the recorded indexes.
    EXPECT_EQ(std::get<RowText>(tree.list->row(7).lines[0][1]).text, "file-7.txt");

    tree.list->set_rows(numbered_rows(3));  // stored rows take over again
    EXPECT_EQ(tree.list->row_count(), 3);
}

// A list inside a card over the window: a change of rows repaints what lies beneath unless the
// list fills itself.
TEST(VirtualList, AFilledListRepaintsItsRowsAloneAndLeavesTheCardCorners) {
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled);
        QWidget window;
        window.resize(300, 400);
        ListStyle style{.row_height = 24};
        if (filled) style = {.row_height = 24, .fill = QColor(Qt::black), .bottom_corner_radius = 8};
        auto* list = new VirtualList("card-list", "card-row", style, &window);
        list->setGeometry(10, 10, 200, 300);
        list->set_rows(numbered_rows(3));
        auto* window_paints = new testing::PaintCounter(window);
        auto* list_paints = new testing::PaintCounter(*list->viewport());
        window.show();
        // The first show paints both widgets, so the counters are zeroed only after that, leaving
        // just the repaint set_rows causes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list_paints->paints > 0; }));
        window_paints->paints = list_paints->paints = 0;

        list->set_rows(numbered_rows(5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list_paints->paints > 0; }));
        // A list without a fill shows what is behind it, so the window must paint too; a filled
        // one covers its own area.
        EXPECT_EQ(window_paints->paints > 0, !filled);
        if (filled) {
            // The list is 200 by 300, so its bottom corner pixels are (0, 299) and (199, 299). The
            // mask cuts those and leaves the top corners square.
            const QRegion shape = list->viewport()->mask();
            EXPECT_FALSE(shape.contains(QPoint(0, 299)));    // the bottom corners are the card's
            EXPECT_FALSE(shape.contains(QPoint(199, 299)));
            EXPECT_TRUE(shape.contains(QPoint(0, 0)));
            EXPECT_TRUE(shape.contains(QPoint(100, 299)));
        }
    }
}

// New rows of the same count keep the size the list wants, so the layout around it is not redone;
// another count changes that size.
TEST(VirtualList, OnlyANewRowCountAsksTheLayoutAgain) {
    QWidget card;
    auto* column = new QVBoxLayout(&card);
    auto* list = new VirtualList("card-list", "card-row", {.row_height = 24}, &card);
    column->addWidget(list);
    list->set_rows(numbered_rows(3));
    card.show();
    // Delivers the layout requests left from setting up and showing, before the filter starts to
    // count.
    QCoreApplication::sendPostedEvents();
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest;
            // False lets the event go on to the card, so its layout still works while being
            // counted.
            return false;
        }
    } layout_requests;
    card.installEventFilter(&layout_requests);
    const int& requests = layout_requests.count;

    list->set_rows(numbered_rows(3));
    // Layout requests are posted, not sent at once; without this the zero would hold even if one
    // were waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, 0);
    list->set_rows(numbered_rows(5));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(list->sizeHint().height(), 5 * 24);
}

TEST(BuildingBlocks, ElidedTextPillAndWrappingRow) {
    ElidedLabel label("a-very-long-workspace-name-that-does-not-fit", Qt::white, ui_font(kTextXs));
    label.resize(80, 16);
    EXPECT_TRUE(label.shown_text().endsWith(QChar(0x2026)));
    // A minimum width of 0 lets a layout squeeze the label below its text, which is then elided.
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    label.resize(1000, 16);
    EXPECT_EQ(label.shown_text(), label.text());

    PillBadge badge("12345", {.background = QColor("#7c9cff"), .foreground = QColor("#0b0e14")});
    EXPECT_GT(badge.sizeHint().width(), QFontMetrics(ui_font(10, 700)).horizontalAdvance("12345"));

    QWidget chips;
    auto* flow = new FlowLayout(4, &chips);
    for (int i = 0; i < 5; ++i) {
        auto* chip = new QWidget;
        chip->setFixedSize(100, 20);
        flow->addWidget(chip);
    }
    // Two chips take 100 + 4 + 100 = 204 px and a third would need 308, so five chips fill three
    // lines: 60 + 8 = 68.
    EXPECT_EQ(flow->heightForWidth(250), 3 * 20 + 2 * 4);  // two chips a line
    // All five need 5 * 100 + 4 * 4 = 516 px, so they fit on one line.
    EXPECT_EQ(flow->heightForWidth(1000), 20);
}

}  // namespace
}  // namespace kelto
