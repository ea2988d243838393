// Templates: spawning clones, references inside point into the clone, assets and
// outside references are shared; destroys wait for the end of the frame.
#include <gtest/gtest.h>

#include "tests/support/content_dir.h"
#include "tests/unit/core/probe.h"

namespace {

using coretest::Kinds;
using coretest::Probe;

// Inside a template file, paths start at the template's root: "/" is the Car itself and "/Wheel"
// its child. The scene holds the template twice, as a reference in Spawner and as the placed
// instance Placed.
struct Spawning : ::testing::Test {
    // Declared before h, so it is built first and destroyed last, and outlives the harness that
    // reads from its path.
    rbtest::ContentDir content{{
        {"scenes/build.json", R"({"scenes": ["scenes/s.json"]})"},
        {"templates/car.json", R"({"name": "Car", "position": [0, 1, 0], "rotation": [0, 90, 0], "children": [
            {"name": "Body", "components": [{"type": "Probe", "tag": "body", "other": "/Wheel", "peer": "/Wheel"}]},
            {"name": "Wheel", "position": [1, 0, 0], "components": [{"type": "Probe", "tag": "wheel", "other": "/", "list": ["/Body", "/Wheel"]}]}]})"},
        {"templates/inner.json", R"({"name": "Inner", "components": [{"type": "Kinds", "needed": "x", "tmpl": "templates/car.json"}]})"},
        {"scenes/s.json", R"({"name": "S", "nodes": [
            {"name": "Spawner", "components": [{"type": "Kinds", "needed": "x", "tmpl": "templates/car.json"}]},
            {"name": "World", "children": [{"name": "Shelf", "position": [5, 0, 0]}]},
            {"name": "Placed", "template": "templates/car.json", "position": [0, 0, 9]}]})"},
    }};
    std::unique_ptr<rbtest::Harness> h;
    rb::Template* car = nullptr;
    void SetUp() override {
        // Has to come before start, because the scene names Probe and Kinds.
        coretest::registerTypes();
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        ASSERT_TRUE(h->start());
        car = h->node("/Spawner")->get<Kinds>()->tmpl;
        ASSERT_NE(car, nullptr);
    }
};

TEST_F(Spawning, ReferencesPointIntoTheCloneAndTheTemplateStaysUntouched) {
    rb::Node* a = rb::spawn(*car, {10, 0, 0}, rb::Quat::identity());
    rb::Node* b = rb::spawn(*car);
    // Two clones are checked so that references shared between them, or left pointing into the
    // template, would show up.
    for (rb::Node* n : {a, b}) {
        auto* body = n->find("Body")->get<Probe>();
        auto* wheel = n->find("Wheel")->get<Probe>();
        EXPECT_EQ(body->other, n->find("Wheel"));
        EXPECT_EQ(body->peer, wheel);
        EXPECT_EQ(wheel->other, n);
        EXPECT_EQ(wheel->list, (std::vector<rb::Node*>{n->find("Body"), n->find("Wheel")}));
    }
    EXPECT_NE(a->find("Wheel"), b->find("Wheel"));
    EXPECT_EQ(car->root().find("Body")->get<Probe>()->other, car->root().find("Wheel"));
    // Placement: given, or the template's own.
    EXPECT_NEAR(a->find("Wheel")->position().x, 11, 1e-5);
    EXPECT_NEAR(b->position().y, 1, 1e-5);
    // Without a given placement the clone keeps the template's quarter turn about y, which takes
    // the wheel's offset (1, 0, 0) to (0, 0, -1). Clone a was given the identity rotation, so its
    // wheel stays on x at 10 + 1 = 11.
    EXPECT_NEAR(b->find("Wheel")->position().z, -1, 1e-5);  // turned 90 degrees
    // The instance placed in the scene file kept its overrides.
    EXPECT_NEAR(h->node("/Placed")->position().z, 9, 1e-5);
    // Overriding the position in the scene file must not disturb the references inside the
    // instance.
    EXPECT_EQ(h->node("/Placed/Body")->get<Probe>()->other, h->node("/Placed/Wheel"));
}

TEST_F(Spawning, SpawnUnderAParentAndCloneOfALiveNode) {
    rb::Node* shelf = h->node("/World/Shelf");
    rb::Node* a = rb::spawn(*car, shelf);
    EXPECT_EQ(a->parent(), shelf);
    EXPECT_NEAR(a->position().x, 5, 1e-5);  // local placement kept under the parent
    EXPECT_EQ(h->node("/World/Shelf/Car"), a);

    rb::Node* c = rb::clone(*h->node("/Placed"));
    EXPECT_NEAR(c->position().z, 9, 1e-5);
    EXPECT_EQ(c->find("Body")->get<Probe>()->other, c->find("Wheel"));
    h->frame();
    // The clone takes part in the frame loop like any other node: one frame, one count.
    EXPECT_EQ(c->find("Body")->get<Probe>()->frames, 1);
}

TEST_F(Spawning, DestroyWaitsForTheEndOfTheFrame) {
    rb::Node* a = rb::spawn(*car);
    h->frame();
    // Drops the entries from creation and start, so an empty journal after destroy proves that no
    // callback has run yet.
    coretest::journal().clear();
    rb::destroy(a);
    EXPECT_NE(h->node("/Car"), nullptr);
    EXPECT_TRUE(coretest::journal().empty());
    // The pointer a is still usable because the tree is removed only during the next frame. After
    // that frame the test looks nodes up by path and no longer touches a.
    rb::destroy(a->find("Wheel"));  // inside a tree already going: once only
    h->frame();
    EXPECT_EQ(h->node("/Car"), nullptr);
    // Placed has a wheel with the same tag, but it stays alive, so a count of 2 could only come
    // from destroying the clone's wheel twice.
    EXPECT_EQ(std::count(coretest::journal().begin(), coretest::journal().end(), "wheel:destroyed"), 1);
}

TEST_F(Spawning, FindsByNameAndPath) {
    // A bare name finds a node below the top level, while a leading slash gives the full path from
    // the top. A path that leads nowhere yields null.
    EXPECT_EQ(rb::findNode("Shelf"), h->node("/World/Shelf"));
    EXPECT_EQ(rb::findNode("/World/Shelf")->name(), "Shelf");
    EXPECT_EQ(rb::findNode("/World/Nope"), nullptr);
    EXPECT_EQ(h->node("/World/Shelf")->path(), "/World/Shelf");
    EXPECT_EQ(h->node("/World")->child(0), h->node("/World/Shelf"));
}

}  // namespace

namespace {

TEST_F(Spawning, ReparentingMovesOwnershipAndKeepsWorldPlacement) {
    rb::Node* placed = h->node("/Placed");
    rb::Node* shelf = h->node("/World/Shelf");
    // The same node moves rather than being copied: its pointer stays valid, the new path finds it
    // and the old one no longer does.
    placed->setParent(shelf);
    EXPECT_EQ(h->node("/World/Shelf/Placed"), placed);
    EXPECT_EQ(h->node("/Placed"), nullptr);
    EXPECT_NEAR(placed->position().z, 9, 1e-5);
    // A null parent means the top level, so the original path works again.
    placed->setParent(nullptr);
    EXPECT_EQ(h->node("/Placed"), placed);

    // A kept tree stays kept when one of its nodes is taken out to the top.
    rb::Node* world = h->node("/World");
    rb::keepAcrossLoads(world);
    // Shelf was kept only through its parent World, and must not lose that on leaving it.
    shelf->setParent(nullptr);
    EXPECT_TRUE(shelf->persistent());
    // Under a parent that is not kept, the node takes on that parent's state and stops being
    // persistent.
    shelf->setParent(placed);  // from the kept nodes back into the scene
    EXPECT_FALSE(shelf->persistent());
    EXPECT_EQ(h->node("/Placed/Shelf"), shelf);
    h->frame();
}

}  // namespace
