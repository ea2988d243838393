// The physics world through its components: body and node in step, triggers once per
// entry, contact-began events with the impact velocity, ray casts, compound children
// mapped back to their nodes, bad shapes reported.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/physics.h"
#include "runtime/core/log.h"
#include "tests/support/content_dir.h"

namespace {

// Counts the events a body's node receives.
class Recorder : public rb::Component {
public:
    int triggers = 0, contacts = 0;
    std::string lastTrigger;
    rb::Contact lastContact;
    void onTrigger(const rb::TriggerEvent& e) override {
        ++triggers;
        lastTrigger = e.triggerNode->name();
    }
    void onContact(const rb::Contact& c) override {
        ++contacts;
        lastContact = c;
    }
};

void registerRecorder() {
    static bool done = false;
    if (!done) rb::registerComponent<Recorder>("Recorder");
    done = true;
}

const char* kScene = R"({"name": "P", "nodes": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Gate", "position": [0, 3, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 0.5, 4]}]},
  {"name": "Ball", "position": [0, 6, 0], "components": [
      {"type": "RigidBody", "mass": 2}, {"type": "Recorder"}],
   "children": [
      {"name": "ballcollider", "components": [{"type": "SphereCollider", "radius": 0.5}]},
      {"name": "Second", "position": [0, 0.6, 0], "components": [{"type": "SphereCollider", "radius": 0.3}]}]},
  {"name": "Twin", "position": [10, 2, 0], "components": [{"type": "RigidBody", "mass": 5, "isKinematic": true}],
   "children": [
      {"name": "LeftBox", "position": [-1, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"name": "RightBox", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]}
]})";

struct PhysicsWorld : ::testing::Test {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/p.json"]})"},
                                  {"scenes/p.json", kScene}}};
    std::unique_ptr<rbtest::Harness> h;
    void SetUp() override {
        registerRecorder();
        rbtest::HarnessOptions o;
        o.contentDir = content.path();
        h = std::make_unique<rbtest::Harness>(o);
        ASSERT_TRUE(h->start());
        rb::time().setFixedDeltaTime(1.0f / 60.0f);
    }
    rb::RigidBody* ball() { return h->node("/Ball")->get<rb::RigidBody>(); }
    Recorder* rec() { return h->node("/Ball")->get<Recorder>(); }
};

TEST_F(PhysicsWorld, TriggerReportsEachEntryOnceEvenWithTwoCollidersInside) {
    // The ball falls through the gate: two colliders pass it, one entry.
    ASSERT_TRUE(h->until([&] { return h->node("/Ball")->position().y < 1.5f; }, 3));
    EXPECT_EQ(rec()->triggers, 1);
    EXPECT_EQ(rec()->lastTrigger, "Gate");
    h->seconds(1);
    EXPECT_EQ(rec()->triggers, 1) << "resting below the gate is no new entry";
    // Lifted back above the gate by code and dropped again: a second entry.
    ball()->setVelocity({0, 0, 0});
    h->node("/Ball")->setPosition({0, 6, 0});
    ASSERT_TRUE(h->until([&] { return h->node("/Ball")->position().y < 1.5f; }, 3));
    EXPECT_EQ(rec()->triggers, 2);
}

TEST_F(PhysicsWorld, ContactCarriesImpactVelocityAndTheCollidersOnEachSide) {
    ASSERT_TRUE(h->until([&] { return rec()->contacts > 0; }, 3));
    // Dropped from 6 m with its lowest point at 5.5: v = sqrt(2 g h), before the solver.
    const float expected = std::sqrt(2 * 9.81f * 5.5f);
    const rb::Contact& c = rec()->lastContact;
    EXPECT_NEAR(c.relativeVelocity.length(), expected, 0.35f);
    EXPECT_LT(c.relativeVelocity.y, 0);
    ASSERT_GE(c.pointCount, 1);
    EXPECT_EQ(c.points[0].thisCollider->node().name(), "ballcollider");
    EXPECT_EQ(c.points[0].otherCollider->node().name(), "Ground");
    EXPECT_EQ(c.otherNode->name(), "Ground");
    EXPECT_GT(c.points[0].normal.y, 0.9f) << "normal points from the ground toward the ball";
    EXPECT_EQ(c.body, ball());
    EXPECT_EQ(c.otherBody, nullptr);
    h->seconds(1);
    EXPECT_EQ(rec()->contacts, 1) << "resting is one contact, not one per step";
}

TEST_F(PhysicsWorld, RaysHitTheNearestSolidColliderAndNameTheCompoundChild) {
    h->frame();
    struct Row { rb::Vec3 origin; const char* node; float distance; };
    const Row rows[] = {
        {{9, 10, 0}, "LeftBox", 7.5f},    // over the left child of the compound
        {{11, 10, 0}, "RightBox", 7.5f},  // over the right child
        {{1, 10, 1}, "Ground", 10},       // the gate (a trigger) is not hit
    };
    for (const Row& r : rows) {
        rb::RaycastHit hit;
        ASSERT_TRUE(rb::physics().raycast(r.origin, {0, -1, 0}, 50, hit)) << r.node;
        EXPECT_EQ(hit.node->name(), r.node);
        EXPECT_NEAR(hit.distance, r.distance, 1e-3f) << r.node;
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    }
    rb::RaycastHit hit;
    EXPECT_FALSE(rb::physics().raycast({0, 10, 0}, {0, 1, 0}, 50, hit)) << "nothing above";
    EXPECT_FALSE(rb::physics().raycast({9, 10, 0}, {0, -1, 0}, 5, hit)) << "out of reach";
    // A disabled body leaves the world.
    h->node("/Twin")->get<rb::RigidBody>()->setEnabled(false);
    ASSERT_TRUE(rb::physics().raycast({9, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.node->name(), "Ground");
}

TEST_F(PhysicsWorld, NodeAndBodyStayInStep) {
    // The body writes its node after each step.
    h->frame(10);
    float y = h->node("/Ball")->position().y;
    EXPECT_LT(y, 6);
    EXPECT_NEAR(ball()->velocity().y, -9.81f * 10 / 60.0f, 0.05f);
    // Code moving a kinematic body's node moves the body: rays see it at once after a step.
    h->node("/Twin")->setPosition({20, 2, 0});
    h->frame();
    rb::RaycastHit hit;
    ASSERT_TRUE(rb::physics().raycast({21, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.node->name(), "RightBox");
    // Frozen axes stay put whatever pushes them.
    ball()->setFreezePosition(true, false, true);
    ball()->setVelocity({3, 0, -3});
    ball()->addForce({500, 0, 500});
    rb::Vec3 before = h->node("/Ball")->position();
    h->frame(5);
    EXPECT_FLOAT_EQ(h->node("/Ball")->position().x, before.x);
    EXPECT_FLOAT_EQ(h->node("/Ball")->position().z, before.z);
    // Kinematic: gravity stops acting; dynamic again: it falls.
    ball()->setFreezePosition(false, false, false);
    ball()->setKinematic(true);
    h->node("/Ball")->setPosition({0, 8, 0});
    h->frame(10);
    EXPECT_FLOAT_EQ(h->node("/Ball")->position().y, 8);
    ball()->setKinematic(false);
    h->frame(10);
    EXPECT_LT(h->node("/Ball")->position().y, 7.9f);
}

TEST_F(PhysicsWorld, ForceAtAPointOffTheCentreTurnsTheBody) {
    h->frame();
    ball()->setKinematic(false);
    rb::physics().setGravity({0, 0, 0});
    ball()->setVelocity({});
    ball()->setAngularVelocity({});
    rb::Vec3 com = ball()->worldCenterOfMass();
    // A push along +z, applied 1 m to the right of the centre, yaws the ball to the left.
    ball()->addForceAt({0, 0, 60}, com + rb::Vec3{1, 0, 0});
    h->frame();
    EXPECT_NEAR(ball()->velocity().z, 60 / 2.0f / 60.0f, 1e-3f);
    EXPECT_LT(ball()->angularVelocity().y, -1e-3f);
    EXPECT_NEAR(ball()->angularVelocity().x, 0, 1e-4f);
}

TEST(PhysicsShapes, BadShapesAreReportedAndSkipped) {
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/p.json"]})"},
                                  {"scenes/p.json", R"({"name": "P", "nodes": [
        {"name": "Flat", "components": [{"type": "BoxCollider", "size": [0, 1, 1]}]},
        {"name": "Hull", "components": [{"type": "ConvexHullCollider", "points": [[0,0,0],[1,0,0]]}]},
        {"name": "Land", "components": [{"type": "TerrainCollider", "columns": 3, "rows": 3, "heights": [0, 0]}]},
        {"name": "Mesh", "components": [{"type": "MeshCollider", "vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0, 1, 7]}]}]})"}}};
    std::vector<std::string> lines;
    rb::setLogSink([&](rb::LogLevel l, std::string_view area, std::string_view text) {
        if (l == rb::LogLevel::Error && area == "physics") lines.emplace_back(text);
    });
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    // The terrain's missing heights are already a load error with file and path.
    std::vector<rb::LoadError> errors;
    ASSERT_TRUE(h.engine().start(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].str(), "scenes/p.json: /nodes/2/components/0/heights: expected columns x rows = 9 heights, found 2");
    h.frame(3);
    rb::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("/Flat"), std::string::npos);
    EXPECT_NE(lines[1].find("at least 4 points"), std::string::npos);
    EXPECT_NE(lines[2].find("columns x rows heights"), std::string::npos);
    EXPECT_NE(lines[3].find("out of range"), std::string::npos);
    rb::RaycastHit hit;
    EXPECT_FALSE(rb::physics().raycast({0, 5, 0}, {0, -1, 0}, 50, hit));
}

TEST(PhysicsShapes, TerrainHeightsAreWhereTheRaysFindThem) {
    // 3 x 3 samples over 10 x 10 m, 4 m high: a ridge along x at z = 0.
    rbtest::ContentDir content{{{"scenes/build.json", R"({"scenes": ["scenes/p.json"]})"},
                                  {"scenes/p.json", R"({"name": "P", "nodes": [
        {"name": "Land", "position": [100, 0, 0], "components": [{"type": "TerrainCollider", "columns": 3, "rows": 3,
          "size": [10, 4, 10], "heights": [0, 0, 0, 1, 1, 1, 0, 0, 0], "surface": "mud"}]}]})"}}};
    rbtest::HarnessOptions o;
    o.contentDir = content.path();
    rbtest::Harness h(o);
    ASSERT_TRUE(h.start());
    h.frame();
    struct Row { float x, z, y; };
    for (Row r : {Row{100, 0, 4}, Row{100, -5, 0}, Row{102, 2.5f, 2}, Row{96, -2.5f, 2}}) {
        rb::RaycastHit hit;
        ASSERT_TRUE(rb::physics().raycast({r.x, 10, r.z}, {0, -1, 0}, 50, hit)) << r.x << "," << r.z;
        EXPECT_NEAR(hit.point.y, r.y, 1e-3f) << r.x << "," << r.z;
        EXPECT_EQ(hit.collider->surfaceKind(), rb::Surface::Mud);
    }
}

}  // namespace
