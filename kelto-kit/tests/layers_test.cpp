/*
 * Opens the layers of a LayerStack over a row that fills the window, then clicks at window points
 * to see who receives the press. Root counts what reaches the row, and a signal spy counts
 * dismissals, so a test can tell a swallowed click from one passed on. A click looks up its target
 * separately for press and release, which matters when the press closes a layer.
 */
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/layers.hpp"
#include "kelto-kit/surface.hpp"
#include "input_events.hpp"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::centre_in_window;
using testing::click_at;
using testing::press_at;

QWidget* make_card(int width, int height) {
    auto* card = new Surface({.background = QColor("#131822"), .radius = 8});
    card->setFixedSize(width, height);
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(new QLabel("card text"));
    return card;
}

// A root with one clickable row under where the layers' cards go.
struct Root {
    // The window is declared before the layers, which are built on it and destroyed before it.
    QWidget window;
    ClickableRow* row;
    LayerStack layers{window};
    int row_clicks = 0;
    int row_right_presses = 0;

    Root() {
        window.resize(900, 700);
        row = new ClickableRow("tree-row", 0, {}, &window);
        // The row covers the whole window, so a press let through at any point of it is counted.
        row->setGeometry(0, 0, 900, 700);
        QObject::connect(row, &ClickableRow::clicked, [this] { ++row_clicks; });
        QObject::connect(row, &ClickableRow::right_pressed, [this] { ++row_right_presses; });
        layers.overlay().set_card(make_card(580, 300));
        layers.file_prompt().set_card(make_card(420, 200));
        layers.context_menu().set_card(make_card(240, 150));
        window.show();
    }
};

TEST(Layers, ModalBackdropClickClosesItsLayerAndCardClicksDoNot) {
    // Both modal layers must act alike; a fresh Root for each keeps the counts apart.
    for (auto pick : {&LayerStack::overlay, &LayerStack::file_prompt}) {
        Root root;
        ModalLayer& layer = (root.layers.*pick)();
        QSignalSpy dismissed(&layer, &Layer::dismiss_requested);
        layer.open();
        const QWidget& card = *layer.card();
        // The two cards hang at different heights: 64 px from the top for the overlay, 96 for the
        // file prompt.
        EXPECT_EQ(card.mapTo(&root.window, QPoint(0, 0)).y(), pick == &LayerStack::overlay ? 64 : 96);

        click_at(root.window, centre_in_window(card));  // on the card's label
        click_at(root.window, card.mapTo(&root.window, QPoint(2, 2)));  // on its padding
        EXPECT_TRUE(layer.is_open());
        EXPECT_EQ(dismissed.count(), 0);

        // y = 20 lies above both card tops, so this point is on the backdrop.
        click_at(root.window, QPoint(20, 20));  // the dimmed area
        EXPECT_FALSE(layer.is_open());
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(root.row_clicks, 0);  // the backdrop kept the click
    }
}

TEST(Layers, ContextMenuBackdropClosesOnAnyPressAndLetsItThrough) {
    Root root;
    ContextMenuLayer& menu = root.layers.context_menu();
    QSignalSpy dismissed(&menu, &Layer::dismiss_requested);

    menu.open_at(QPoint(300, 200));
    // The press closes the menu, so the release that follows goes to what lies beneath.
    click_at(root.window, QPoint(50, 50));  // left click beside the card
    EXPECT_FALSE(menu.is_open());
    EXPECT_EQ(root.row_clicks, 1);  // and the row beneath acted

    menu.open_at(QPoint(300, 200));
    press_at(root.window, QPoint(50, 50), Qt::RightButton);
    EXPECT_FALSE(menu.is_open());
    EXPECT_EQ(root.row_right_presses, 1);

    menu.open_at(QPoint(300, 200));
    click_at(root.window, QPoint(310, 210));  // left press on the card stays inside it
    EXPECT_TRUE(menu.is_open());
    EXPECT_EQ(root.row_clicks, 1);

    press_at(root.window, QPoint(310, 210), Qt::RightButton);  // a right press on the card closes
    EXPECT_FALSE(menu.is_open());
    // Three closings: a left press beside the card, a right press beside it and a right press on
    // it.
    EXPECT_EQ(dismissed.count(), 3);
}

TEST(Layers, CardKeepsItsSizeAsItsContentChangesWhileOpen) {
    Root root;
    ModalLayer& overlay = root.layers.overlay();
    overlay.open();
    overlay.card()->setFixedSize(580, 420);  // a list card showing more rows
    // The resize reaches the wrapper through posted layout events, which must run before its size
    // is read.
    QApplication::processEvents();
    EXPECT_EQ(overlay.card_wrapper()->size(), QSize(580, 420));
    EXPECT_EQ(overlay.card_wrapper()->x(), (900 - 580) / 2);
}

TEST(Layers, StackInTheirFixedOrderWhateverOrderTheyOpen) {
    Root root;
    // They are opened from the top of the expected order down, so stacking by time of opening
    // would fail.
    root.layers.context_menu().open_at(QPoint(100, 100));
    root.layers.file_prompt().open();
    root.layers.overlay().open();
    // Qt keeps sibling widgets in stacking order, lowest first, and raising one moves it to the
    // end, so a larger index means nearer the top.
    const QObjectList children = root.window.children();
    const auto z = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(z(&root.layers.overlay()), z(&root.layers.file_prompt()));
    EXPECT_LT(z(&root.layers.file_prompt()), z(&root.layers.context_menu()));
    EXPECT_LT(z(root.row), z(&root.layers.overlay()));
    EXPECT_EQ(root.layers.context_menu().objectName(), "kelto-ctx-backdrop");
    EXPECT_EQ(root.layers.context_menu().card_wrapper()->objectName(), "kelto-ctx-card");
}

}  // namespace
}  // namespace kelto
