/*
 * Takes one card through moving, raising, hiding, restyling and deletion, and checks that its
 * shadow keeps up at each step. The shadow is a sibling of the card, so it is looked up in the
 * window.
 */
#include "kelto-kit/card_shadow.hpp"
#include "kelto-kit/surface.hpp"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace kelto {
namespace {

CardShadow* shadow_of(QWidget& parent) { return parent.findChild<CardShadow*>(QString(), Qt::FindDirectChildrenOnly); }

TEST(CardShadow, FollowsItsCardAndLiesUnderIt) {
    QWidget window;
    window.resize(400, 300);
    auto* card = new Surface(card_surface_style(8), &window);
    card->setGeometry(50, 40, 200, 100);
    window.show();
    QApplication::processEvents();

    // A QPointer turns null when its object is deleted, so the later check can see that the shadow
    // has gone without touching freed memory.
    QPointer<CardShadow> shadow = shadow_of(window);
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(card->geometry()));
    EXPECT_LT(window.children().indexOf(shadow), window.children().indexOf(card));  // drawn first

    card->move(120, 150);
    // Raising moves the card to the end of the window's children, and the shadow must still come
    // before it.
    card->raise();
    EXPECT_TRUE(shadow->geometry().contains(card->geometry()));
    EXPECT_LT(window.children().indexOf(shadow), window.children().indexOf(card));
    EXPECT_FALSE(shadow->grab().toImage().isNull());

    card->hide();
    EXPECT_FALSE(shadow->isVisible());
    card->show();
    EXPECT_TRUE(shadow->isVisible());

    card->set_surface_style({.background = Qt::red});  // no shadow in this style
    QApplication::processEvents();
    EXPECT_FALSE(shadow);
    card->set_surface_style(card_surface_style(8));
    ASSERT_TRUE(shadow_of(window));
    delete card;
    // Deferred deletes normally wait for the event loop, so any left pending are delivered by hand
    // before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shadow_of(window), nullptr);
}

}  // namespace
}  // namespace kelto
