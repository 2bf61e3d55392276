/*
 * Checks which clicks a Button acts on, what the ClickableRow around it notices, and how the
 * button's size follows its content. In the row tests the clicks are aimed at a position in the
 * window rather than at a widget, so they also cover which widget ends up with the click. Counters
 * connected to the clicked signals record the outcome.
 */
#include "kelto-kit/button.hpp"
#include "kelto-kit/clickable_row.hpp"
#include "kelto-kit/element_id.hpp"
#include "input_events.hpp"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace kelto {
namespace {

using testing::centre_in_window;
using testing::click_at;
using testing::press_at;

// A window with one row and a button at the row's right end, with a click counter for each. The
// window owns both widgets through the parent chain, so the raw pointers hold as long as the
// fixture does. The connections capture this, so the fixture must not be copied or moved.
struct RowWithButton {
    QWidget window;
    ClickableRow* row;
    Button* button;
    int row_clicks = 0;
    int button_clicks = 0;

    RowWithButton() {
        window.resize(300, 40);
        row = new ClickableRow("staged-file", 2, {}, &window);
        row->setGeometry(0, 0, 300, 40);
        auto* layout = new QHBoxLayout(row);
        // The stretch pushes the button to the right and leaves the left of the row free for
        // clicks on the row itself.
        layout->addStretch(1);
        button = new Button("stage-btn");
        button->set_icon("icons/plus.svg");
        button->set_style(ButtonStyle::Ghost);
        button->set_size(ButtonSize::ExtraSmall);
        layout->addWidget(button);
        QObject::connect(row, &ClickableRow::clicked, [this] { ++row_clicks; });
        QObject::connect(button, &Button::clicked, [this] { ++button_clicks; });
        window.show();
    }
};

TEST(Button, ClickInARowReachesOnlyTheButtonInEveryState) {
    struct Case {
        const char* name;
        bool disabled, loading;
        int button_clicks;
    };
    // A disabled or loading button must still swallow the click: its own count stays 0, and the
    // row's count must stay 0 too instead of the click falling through.
    for (const Case c : {Case{"enabled", false, false, 1}, Case{"disabled", true, false, 0},
                         Case{"loading", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts both counters at 0.
        RowWithButton ui;
        ui.button->set_disabled(c.disabled);
        ui.button->set_loading(c.loading);
        click_at(ui.window, centre_in_window(*ui.button));
        EXPECT_EQ(ui.button_clicks, c.button_clicks);
        EXPECT_EQ(ui.row_clicks, 0);
    }
}

TEST(Button, RowOutsideItsButtonsActsOnClickAndReportsRightPressInWindowCoordinates) {
    RowWithButton ui;
    click_at(ui.window, QPoint(20, 20));
    EXPECT_EQ(ui.row_clicks, 1);

    QPointF reported;
    QObject::connect(ui.row, &ClickableRow::right_pressed, [&](QPointF p) { reported = p; });
    ui.row->move(0, 0);
    press_at(ui.window, QPoint(30, 12), Qt::RightButton);
    EXPECT_EQ(reported, QPointF(30, 12));
    EXPECT_EQ(ui.row_clicks, 1);  // a right press is no click
    EXPECT_EQ(find_element(ui.window, "staged-file", 2), ui.row);
    // An element is found by id and number together, so rows that share an id stay apart.
    EXPECT_EQ(find_element(ui.window, "staged-file", 3), nullptr);
    EXPECT_EQ(find_element(ui.window, "stage-btn"), ui.button);
}

TEST(Button, CarriesItsIdAndSizesByContent) {
    Button icon_only("exp-refresh");
    icon_only.set_icon("icons/refresh-cw.svg");
    icon_only.set_size(ButtonSize::ExtraSmall);
    icon_only.set_tooltip("Refresh Explorer");
    EXPECT_EQ(icon_only.objectName(), "exp-refresh");
    EXPECT_EQ(icon_only.toolTip(), "Refresh Explorer");
    EXPECT_EQ(icon_only.sizeHint().width(), icon_only.sizeHint().height());

    Button labelled("search-go");
    labelled.set_icon("icons/search.svg");
    labelled.set_label("Find");
    labelled.set_size(ButtonSize::Small);
    // The sizes are compared with each other, not with fixed pixels, so the test does not depend
    // on the font.
    const int with_label = labelled.sizeHint().width();
    labelled.set_label("Find in every folder");
    EXPECT_GT(labelled.sizeHint().width(), with_label);
    EXPECT_GT(with_label, labelled.sizeHint().height());
}

TEST(Button, LoadingIgnoresClicksUntilItEnds) {
    Button button("git-refresh-all");
    int clicks = 0;
    QObject::connect(&button, &Button::clicked, [&] { ++clicks; });
    button.resize(30, 30);
    button.show();
    button.set_loading(true);
    // The middle of the 30 x 30 button; the same point is clicked after loading ends, so only the
    // state differs.
    click_at(button, QPoint(15, 15));
    EXPECT_EQ(clicks, 0);
    button.set_loading(false);
    click_at(button, QPoint(15, 15));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kelto
