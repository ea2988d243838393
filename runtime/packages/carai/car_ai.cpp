#include "platform/car_ai.h"

#include <cmath>

#include "platform/engine/time.h"

namespace rb {

namespace {
// Horizontal (x, z) helpers: the route is followed on the ground plane.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatDist(Vec3 a, Vec3 b) { return flat(a - b).length(); }
constexpr float kDecel = 3.0f;  // units/s² the driver plans to lose speed at before a turn

float* floatField(Component& c, const char* name) {
    const FieldInfo* f = c.type().findField(name);
    if (!f || f->kind != FieldKind::Float || f->list) return nullptr;
    return static_cast<float*>(f->access->slot(c.type().toDerived(&c)));
}
}  // namespace

void Waypoint::describe(TypeBuilder<Waypoint>& t) { t.field("speed", &Waypoint::speed).range(0, 200); }

void CarAIDriver::describe(TypeBuilder<CarAIDriver>& t) {
    t.field("route", &CarAIDriver::route);
    t.field("cruiseSpeed", &CarAIDriver::cruiseSpeed).range(0, 200);
    t.field("cornerSpeed", &CarAIDriver::cornerSpeed).range(0, 200);
    t.field("maxSteerAngle", &CarAIDriver::maxSteerAngle).range(1, 90);
    t.field("lookAhead", &CarAIDriver::lookAhead).range(0, 100);
    t.field("reachRadius", &CarAIDriver::reachRadius).range(0.1, 100);
    t.field("throttleGain", &CarAIDriver::throttleGain).range(0, 10);
    t.field("stuckTime", &CarAIDriver::stuckTime).range(0.1, 60);
    t.field("reverseTime", &CarAIDriver::reverseTime).range(0, 60);
    t.field("loop", &CarAIDriver::loop);
    t.field("stopAtEnd", &CarAIDriver::stopAtEnd);
}

void registerCarAiTypes() {
    registerComponent<Waypoint>("Waypoint");
    registerComponent<CarAIDriver>("CarAIDriver");
}

int CarAIDriver::waypointCount() const { return route ? static_cast<int>(route->childCount()) : 0; }

void CarAIDriver::setRoute(Node* r) {
    route = r;
    next_ = 0;
    finished_ = false;
    stuckFor_ = reverseFor_ = 0;
    bestDist_ = 0;
}

void CarAIDriver::onEnable() { havePos_ = false; }

void CarAIDriver::onStart() { connect(); }

void CarAIDriver::connect() {
    for (auto& c : node().components()) {
        if (c.get() == this) continue;
        float* s = floatField(*c, "steerInput");
        float* g = floatField(*c, "gasInput");
        float* b = floatField(*c, "brakeInput");
        if (s && g && b) {
            steerOut_ = s;
            gasOut_ = g;
            brakeOut_ = b;
            return;
        }
    }
}

float CarAIDriver::capAt(int i) const {
    int n = waypointCount();
    float cap = cruiseSpeed;
    if (auto* w = route->child(static_cast<std::size_t>(i))->get<Waypoint>(); w && w->speed > 0)
        cap = std::min(cap, w->speed);
    if (i == n - 1) return (stopAtEnd && !loop) ? std::min(cap, cornerSpeed) : cap;
    if (i + 1 >= n) return cap;
    // Slow down for the turn at waypoint i by how sharply the route bends there.
    Vec3 p0 = i == 0 ? lastPos_ : route->child(static_cast<std::size_t>(i - 1))->position();
    Vec3 p1 = route->child(static_cast<std::size_t>(i))->position();
    Vec3 p2 = route->child(static_cast<std::size_t>(i + 1))->position();
    Vec3 a = flat(p1 - p0).normalized(), b = flat(p2 - p1).normalized();
    float bend = std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) * kRad2Deg;  // 0 straight
    float k = std::clamp(bend / 90.0f, 0.0f, 1.0f);
    return std::min(cap, cruiseSpeed + (cornerSpeed - cruiseSpeed) * k);
}

void CarAIDriver::onPhysicsStep() {
    if (!steerOut_) connect();
    float dt = time().deltaTime();
    if (dt <= 0) return;
    Vec3 pos = node().position();
    Vec3 fwd = flat(node().forward()).normalized();
    if (havePos_) speed_ = dot(pos - lastPos_, fwd) / dt;
    else speed_ = 0;
    havePos_ = true;
    lastPos_ = pos;

    int n = waypointCount();
    steer_ = 0;
    gas_ = 0;
    brake_ = 1;
    if (n == 0 || finished_) {
        if (steerOut_) { *steerOut_ = steer_; *gasOut_ = gas_; *brakeOut_ = brake_; }
        return;
    }

    // Pass waypoints that are reached, or that the car has gone beyond along its stretch.
    while (next_ < n) {
        Vec3 b = route->child(static_cast<std::size_t>(next_))->position();
        bool passed = flatDist(pos, b) < reachRadius;
        if (!passed && next_ > 0) {
            Vec3 a = route->child(static_cast<std::size_t>(next_ - 1))->position();
            Vec3 ab = flat(b - a);
            float len2 = ab.lengthSq();
            passed = len2 > 1e-6f && dot(flat(pos - a), ab) / len2 >= 1.0f;
        }
        if (!passed) break;
        ++next_;
        stuckFor_ = 0;
        bestDist_ = 0;
        if (next_ >= n && loop) next_ = 0;
    }
    if (next_ >= n) {
        finished_ = true;
        if (steerOut_) { *steerOut_ = 0; *gasOut_ = 0; *brakeOut_ = 1; }
        return;
    }

    // Aim point: lookAhead units along the route from the car's place on its stretch.
    Vec3 target = route->child(static_cast<std::size_t>(next_))->position();
    Vec3 aim = target;
    {
        Vec3 a = next_ > 0 ? route->child(static_cast<std::size_t>(next_ - 1))->position() : pos;
        Vec3 ab = flat(target - a);
        float len = ab.length();
        float along = len > 1e-3f ? std::clamp(dot(flat(pos - a), ab) / len, 0.0f, len) : len;
        float left = lookAhead;
        int seg = next_;
        Vec3 from = a + (len > 1e-3f ? ab / len * along : Vec3{});
        float rest = len - along;
        Vec3 dir = len > 1e-3f ? ab / len : Vec3{};
        while (left > rest && seg + 1 < n) {
            left -= rest;
            from = route->child(static_cast<std::size_t>(seg))->position();
            Vec3 to = route->child(static_cast<std::size_t>(seg + 1))->position();
            dir = flat(to - from);
            rest = dir.length();
            dir = rest > 1e-3f ? dir / rest : Vec3{};
            ++seg;
        }
        aim = from + dir * std::min(left, rest);
        aim.y = target.y;
    }
    Vec3 local = node().inverseTransformDirection(aim - pos);
    float heading = std::atan2(local.x, local.z) * kRad2Deg;  // + when the aim is to the right
    float steer = std::clamp(heading / maxSteerAngle, -1.0f, 1.0f);

    // Speed: the tightest cap ahead that cannot be reached by easing off at kDecel.
    float dist = flatDist(pos, target);
    float want = std::sqrt(capAt(next_) * capAt(next_) + 2 * kDecel * dist);
    want = std::min(want, cruiseSpeed);
    if (next_ + 1 < n) {
        Vec3 after = route->child(static_cast<std::size_t>(next_ + 1))->position();
        float c = capAt(next_ + 1);
        want = std::min(want, std::sqrt(c * c + 2 * kDecel * (dist + flatDist(target, after))));
    }
    // Facing well away from the aim: crawl round rather than run wide.
    float err = std::fabs(heading);
    if (err > 45) want = std::min(want, cornerSpeed);

    float gas = std::clamp((want - speed_) * throttleGain, -1.0f, 1.0f);
    float brake = 0;
    if (gas < 0 && speed_ < 0.5f) { gas = 0; brake = 1; }  // never back up to slow down

    // Stuck against something: back off with the wheels turned the other way, then retry.
    if (reverseFor_ > 0) {
        reverseFor_ -= dt;
        gas = -0.7f;
        steer = -steer;
        brake = 0;
    } else {
        if (bestDist_ == 0 || dist < bestDist_ - 0.25f) {
            bestDist_ = dist;
            stuckFor_ = 0;
        } else if (gas > 0.2f) {
            stuckFor_ += dt;
        }
        if (stuckFor_ > stuckTime && reverseTime > 0) {
            stuckFor_ = 0;
            bestDist_ = 0;
            reverseFor_ = reverseTime;
        }
    }
    steer_ = steer;
    gas_ = gas;
    brake_ = brake;
    if (steerOut_) {
        *steerOut_ = steer_;
        *gasOut_ = gas_;
        *brakeOut_ = brake_;
    }
}

}  // namespace rb
