// The cross-promotion tile on the real menu's main panel.
#include <gtest/gtest.h>

#include "game/menu/MainMenu.h"
#include "game/rewards/InHouse_Ads.h"
#include "platform/engine/ui.h"
#include "tests/support/harness.h"

namespace {

constexpr const char* kTile = "/Canvas/menu_panel/PromoTile";

class Promo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.startAtMenu());
        tile = h.node(kTile);
        ASSERT_NE(tile, nullptr);
        ads = tile->get<InHouse_Ads>();
        ASSERT_NE(ads, nullptr);
        image = tile->get<rb::Image>();
    }
    // Game seconds from now; the harness steps frames of 1/60 s.
    void gameSeconds(double s) {
        // Counts scaled time, unlike Harness::seconds; with the time scale at 0 it would not end.
        // The tolerance in the loop keeps rounding in the summed frames from adding one.
        const double end = rb::time().time() + s;
        while (rb::time().time() < end - 1e-6) h.frame();
    }
    // Clears the picture so the next pick shows as a picture again.
    void mark() { image->texture = nullptr; }
    bool picked() const { return image->texture != nullptr; }

    rbtest::Harness h;
    rb::Node* tile = nullptr;
    InHouse_Ads* ads = nullptr;
    rb::Image* image = nullptr;
};

TEST_F(Promo, MenuTileShowsOneOfItsPicturesWithItsLink) {
    ASSERT_GE(ads->AdsURL.size(), 4u);
    ASSERT_EQ(ads->AdsSprites.size(), ads->AdsURL.size());
    for (const rb::Texture* t : ads->AdsSprites) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->loadError().empty()) << t->path() << ": " << t->loadError();
    }
    ASSERT_GE(ads->index, 0);
    EXPECT_EQ(image->texture, ads->AdsSprites[static_cast<std::size_t>(ads->index)]);
    EXPECT_TRUE(ads->isInvoking("ChangeAD"));
}

TEST_F(Promo, OneEntryIsPickedAgainEveryPeriod) {
    ads->AdsURL.resize(1);
    ads->AdsSprites.resize(1);
    // Becoming active picks at once, here from the one entry left, so index is 0 and the period
    // starts anew.
    tile->setActive(false);
    tile->setActive(true);
    EXPECT_EQ(ads->index, 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        mark();  // on the frame of the last pick
        // The two waits bracket a period of 7.5 s: no pick by 7.4 s, then one within 0.15 s, about
        // nine frames. mark() makes the pick visible although the picture is the same each time.
        gameSeconds(7.4);
        EXPECT_FALSE(picked()) << "picked before the period ended";
        EXPECT_TRUE(h.until([&] { return picked(); }, 0.15));
        EXPECT_EQ(image->texture, ads->AdsSprites[0]);
    }
}

TEST_F(Promo, HidingAndShowingPicksAtOnceAndRestartsThePeriod) {
    gameSeconds(5);
    tile->setActive(false);
    EXPECT_FALSE(ads->isInvoking("ChangeAD")) << "a hidden tile keeps no pick pending";
    mark();
    // A pick left over from the cycle before hiding would fall due about 2.5 s into this wait.
    gameSeconds(5);
    EXPECT_FALSE(picked());
    tile->setActive(true);
    EXPECT_TRUE(picked()) << "showing the tile picks at once";
    mark();
    gameSeconds(7.4);
    EXPECT_FALSE(picked()) << "the old cycle's pick must not run";
    EXPECT_TRUE(h.until([&] { return picked(); }, 0.15));
}

TEST_F(Promo, TapOpensTheLinkOfThePictureOnDisplayAlsoRightAfterAChange) {
    auto& links = h.engine().openedUrls;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        mark();
        ASSERT_TRUE(h.until([&] { return picked(); }, 8.0));
        // No frame runs between the change and the press, so the link has to match the new picture
        // already.
        ASSERT_TRUE(h.press(kTile));  // the same frame as the change
        const std::size_t shown = static_cast<std::size_t>(ads->index);
        EXPECT_EQ(image->texture, ads->AdsSprites[shown]);
        ASSERT_FALSE(links.empty());
        EXPECT_EQ(links.back(), ads->AdsURL[shown]);
    }
    ads->AdsURL[static_cast<std::size_t>(ads->index)] = "file:///etc/passwd";
    // The press itself still succeeds; the unchanged count of links shows that nothing was opened.
    const std::size_t before = links.size();
    ASSERT_TRUE(h.press(kTile));
    EXPECT_EQ(links.size(), before) << "only web links are opened";
}

TEST_F(Promo, RotationStandsStillWhileTimeScaleIsZero) {
    rb::time().setTimeScale(0);
    mark();
    // 20 s of unscaled time would cover two full periods. Once the scale is back at 1, 7.6 s are
    // enough for a whole period however little of it had passed before.
    h.seconds(20);
    EXPECT_FALSE(picked());
    rb::time().setTimeScale(1);
    h.seconds(7.6);
    EXPECT_TRUE(picked());
}

}  // namespace
