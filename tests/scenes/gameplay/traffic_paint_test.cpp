// Paint in play: the player's vehicle and traffic. The traffic of the checkpoint mode is
// not in this scene yet, so fixture traffic is the shipped vehicles spawned beside the
// player with an AI driver added, as the traffic package would put them on the road.
#include <set>

#include "game/menu/CarColorPalet.h"
#include "platform/car_ai.h"
#include "platform/minimap.h"
#include "platform/minimap.h"
#include "tests/scenes/gameplay/gameplay_fixture.h"

namespace {

using gameplaytest::Gameplay;

rb::Node* traffic(GameManager* gm, int vehicle, float x) {
    rb::Node* car = rb::spawn(*gm->Vehicles[static_cast<std::size_t>(vehicle)], gm->car->position() + rb::Vec3{x, 0, 0},
                              gm->car->rotation());
    car->add<rb::CarAIDriver>();  // before its paint lands, 0.025 s after the spawn
    car->add<rb::MinimapIcon>();  // as the scene's traffic carries
    return car;
}

bool sameColour(const rb::Color& c, const Rgba8& e) {
    return std::fabs(c.r - e.r / 255.0f) < 1e-6f && std::fabs(c.g - e.g / 255.0f) < 1e-6f &&
           std::fabs(c.b - e.b / 255.0f) < 1e-6f;
}

TEST_F(Gameplay, TrafficSharingThePlayersBodyMaterialLeavesTheRoadOthersGetARandomColour) {
    start(1, [] { rb::store().setInt("BodyColor0", 3); });
    h->frame(3);
    auto* mine = gm()->car->get<CarColorPalet>();
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(sameColour(mine->carBody->color, mine->colorPalet[3])) << "the player's stored paint";

    rb::Node* twin = traffic(gm(), 0, 6);  // same template: the very same body material
    std::vector<rb::Node*> others;
    for (int i = 0; i < 6; ++i) others.push_back(traffic(gm(), 1 + i, -6.0f * (i + 1)));
    h->frame(3);
    EXPECT_FALSE(twin->activeSelf()) << "a twin of the player's car would repaint it";
    EXPECT_TRUE(twin->get<rb::MinimapIcon>()->isHidden()) << "and it leaves the map";
    for (rb::Node* car : others) EXPECT_FALSE(car->get<rb::MinimapIcon>()->isHidden()) << car->name();
    EXPECT_TRUE(sameColour(mine->carBody->color, mine->colorPalet[3])) << "the player's car kept its paint";
    EXPECT_TRUE(gm()->car->activeSelf());

    std::set<int> drawn;
    for (rb::Node* car : others) {
        ASSERT_TRUE(car->activeSelf());
        auto* p = car->get<CarColorPalet>();
        int entry = -1;
        for (int i = 0; i < 8; ++i)
            if (sameColour(p->carBody->color, p->colorPalet[static_cast<std::size_t>(i)])) entry = i;
        EXPECT_GE(entry, 0) << car->name() << " body is a palette entry";
        drawn.insert(entry);
        EXPECT_TRUE(sameColour(p->carRim->color, p->colorPalet[0])) << car->name() << " rims on entry 0";
    }
    EXPECT_GT(drawn.size(), 1u) << "six draws from eight entries are not all the same";
    // Traffic painting stores nothing new: only the player's keys, with the same values.
    EXPECT_EQ(rb::store().getInt("BodyColor0", -1), 3);
    EXPECT_FALSE(rb::store().hasKey("BodyColor1"));
}

TEST_F(Gameplay, TheRouteDriverOnThePlayersOwnCarIsNoTraffic) {
    start(1, [] { LaunchOptions::autodrive = true; });
    ASSERT_NE(gm()->car->get<rb::CarAIDriver>(), nullptr);
    h->frame(3);
    EXPECT_TRUE(gm()->car->activeSelf());
}

}  // namespace
