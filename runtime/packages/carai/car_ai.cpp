#include "platform/car_ai.h"

#include <cmath>

#include "platform/engine/physics.h"
#include "platform/engine/time.h"

namespace rb {

namespace {
// Horizontal (x, z) helpers: routes are followed on the ground plane.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
float flatDist(Vec3 a, Vec3 b) { return flat(a - b).length(); }
constexpr float kDecel = 3.0f;  // units/s² the driver plans to lose speed at before a turn
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void Waypoint::describe(TypeBuilder<Waypoint>& t) { t.field("speed", &Waypoint::speed).range(0, 200); }

void CarAIDriver::describe(TypeBuilder<CarAIDriver>& t) {
    t.field("mode", &CarAIDriver::mode).range(0, 2);
    t.field("route", &CarAIDriver::route);
    t.field("goal", &CarAIDriver::goal);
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
    t.field("safeGap", &CarAIDriver::safeGap).range(0, 100);
    t.field("senseRange", &CarAIDriver::senseRange).range(1, 200);
    t.field("arenaHalfSize", &CarAIDriver::arenaHalfSize).range(1, 100000);
    t.field("respawnAfter", &CarAIDriver::respawnAfter).range(0.5, 60);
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

void CarAIDriver::onEnable() {
    havePos_ = false;
    troubleFor_ = stuckFor_ = reverseFor_ = bestDist_ = waitedFor_ = passFor_ = 0;
    // Switched back on somewhere along a loop: carry on from the nearest point.
    if (isTraffic() && waypointCount() > 0 && node().activeInHierarchy()) next_ = nearestWaypoint(node().position());
}

void CarAIDriver::onStart() { connect(); }

void CarAIDriver::connect() {
    for (auto& c : node().components()) {
        if (c.get() == this) continue;
        if (auto* v = dynamic_cast<AiVehicle*>(c.get())) {
            vehicle_ = v;
            return;
        }
    }
}

void CarAIDriver::output() {
    if (!vehicle_) return;
    vehicle_->setAiInputs(steer_, gas_, brake_);
}

float CarAIDriver::capAt(int i) const {
    int n = waypointCount();
    float cap = cruiseSpeed;
    if (auto* w = route->child(static_cast<std::size_t>(i))->get<Waypoint>(); w && w->speed > 0)
        cap = std::min(cap, w->speed);
    bool looping = loop || isTraffic();
    if (i == n - 1 && !looping) return stopAtEnd ? std::min(cap, cornerSpeed) : cap;
    // Slow down for the turn at waypoint i by how sharply the route bends there.
    auto at = [&](int k) { return route->child(static_cast<std::size_t>((k % n + n) % n))->position(); };
    Vec3 p0 = (i == 0 && !looping) ? lastPos_ : at(i - 1);
    Vec3 p1 = at(i);
    Vec3 p2 = at(i + 1);
    Vec3 a = flat(p1 - p0).normalized(), b = flat(p2 - p1).normalized();
    float bend = std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) * kRad2Deg;  // 0 straight
    float k = std::clamp(bend / 90.0f, 0.0f, 1.0f);
    return std::min(cap, cruiseSpeed + (cornerSpeed - cruiseSpeed) * k);
}

int CarAIDriver::nearestWaypoint(Vec3 pos) const {
    int n = waypointCount(), best = 0;
    float bestD = 0;
    for (int i = 0; i < n; ++i) {
        float d = flatDist(pos, route->child(static_cast<std::size_t>(i))->position());
        if (i == 0 || d < bestD) bestD = d, best = i;
    }
    return best;
}

void CarAIDriver::respawnOnRoute() {
    int n = waypointCount();
    if (n == 0) return;
    Vec3 here = node().position();
    int i = finite(here) ? nearestWaypoint(here) : 0;
    Vec3 p = route->child(static_cast<std::size_t>(i))->position();
    Vec3 q = route->child(static_cast<std::size_t>((i + 1) % n))->position();
    // Stand on the ground under the waypoint; the waypoint's own height without one.
    RaycastHit hit;
    Vec3 drop = p;
    if (physics().raycast(p + Vec3{0, 60, 0}, Vec3{0, -1, 0}, 200, hit)) drop = hit.point;
    Vec3 dir = flat(q - p);
    float yaw = dir.lengthSq() > 1e-6f ? std::atan2(dir.x, dir.z) * kRad2Deg : 0;
    Vec3 at = drop + Vec3{0, 1.2f, 0};
    Quat rot = Quat::euler(0, yaw, 0);
    if (auto* body = node().get<RigidBody>()) {
        body->setPosition(at);
        body->setRotation(rot);
        body->setVelocity({});
        body->setAngularVelocity({});
    } else {
        node().setPosition(at);
        node().setRotation(rot);
    }
    next_ = (i + 1) % n;
    havePos_ = false;
    troubleFor_ = stuckFor_ = reverseFor_ = bestDist_ = waitedFor_ = passFor_ = 0;
    ++respawns_;
}

void CarAIDriver::onPhysicsStep() {
    if (!vehicle_) connect();
    float dt = time().deltaTime();
    if (dt <= 0) return;
    Vec3 pos = node().position();
    if (isTraffic() && needsRescue(dt, pos)) {
        respawnOnRoute();
        steer_ = gas_ = 0;
        brake_ = 1;
        output();
        return;
    }
    Vec3 fwd = flat(node().forward()).normalized();
    if (havePos_) speed_ = dot(pos - lastPos_, fwd) / dt;
    else speed_ = 0;
    if (!std::isfinite(speed_)) speed_ = 0;
    havePos_ = true;
    lastPos_ = pos;

    float steer = 0, gas = 0, brake = 1;
    if (mode == static_cast<int>(Mode::Seek)) seekStep(dt, pos, steer, gas, brake);
    else routeStep(dt, pos, steer, gas, brake);

    if (isTraffic() && !finished_) {
        // Keep clear of whatever is ahead: ease off inside twice the gap, stop inside it,
        // and lean away from something standing still in the way.
        float away = 0;
        obstacle_ = senseAhead(pos, away);
        bool blocked = obstacle_ < 2 * safeGap;
        // Waiting behind something is not being stuck; waiting too long behind something
        // that does not move, it pulls out and creeps past on the clearer side.
        if (blocked) stuckFor_ = 0;
        waitedFor_ = blocked && speed_ < 0.5f && passFor_ <= 0 ? waitedFor_ + dt : 0;
        if (waitedFor_ > 4) {
            // Aim for a point beside and beyond the obstacle, then rejoin the road.
            passFor_ = 10;
            passSide_ = away >= 0 ? 1.0f : -1.0f;
            Vec3 f = flat(node().forward()).normalized();
            Vec3 r{f.z, 0, -f.x};
            passTarget_ = pos + f * (obstacle_ + 10) + r * (passSide_ * 5.0f);
            waitedFor_ = 0;
        }
        if (passFor_ > 0) {
            passFor_ -= dt;
            if (flatDist(pos, passTarget_) < 3) passFor_ = 0;
            Vec3 local = node().inverseTransformDirection(passTarget_ - pos);
            steer = std::clamp(std::atan2(local.x, local.z) * kRad2Deg / maxSteerAngle, -1.0f, 1.0f);
            bool close = obstacle_ < 2.5f;
            gas = close ? 0 : std::clamp((cornerSpeed * 0.6f - speed_) * throttleGain, 0.0f, 0.6f);
            brake = close ? 1 : 0;
        } else if (reverseFor_ <= 0) {
            if (obstacle_ < safeGap) {
                gas = 0;
                brake = 1;
            } else if (obstacle_ < 2 * safeGap) {
                // A steady deceleration down to the gap (cornerSpeed at twice it): a speed
                // falling linearly with the distance only ever nears the gap.
                float allowed = cornerSpeed * std::sqrt((obstacle_ - safeGap) / safeGap);
                if (speed_ > allowed) {
                    gas = 0;
                    brake = std::clamp((speed_ - allowed) * 0.3f, 0.0f, 1.0f);
                }
            }
            steer = std::clamp(steer + away, -1.0f, 1.0f);
        }
    }
    if (vehicle_ && vehicle_->aiDirection() != 1 && gas > 0) gas = 0;
    steer_ = std::isfinite(steer) ? steer : 0;
    gas_ = std::isfinite(gas) ? gas : 0;
    brake_ = std::isfinite(brake) ? brake : 1;
    output();
}

void CarAIDriver::routeStep(float dt, Vec3 pos, float& steer, float& gas, float& brake) {
    int n = waypointCount();
    bool looping = loop || isTraffic();
    if (n == 0 || finished_) return;

    // Pass waypoints that are reached, or that the car has gone beyond along its stretch.
    for (int guard = 0; guard <= n && next_ < n; ++guard) {
        Vec3 b = route->child(static_cast<std::size_t>(next_))->position();
        bool passed = flatDist(pos, b) < reachRadius;
        if (!passed && (next_ > 0 || looping)) {
            Vec3 a = route->child(static_cast<std::size_t>((next_ + n - 1) % n))->position();
            Vec3 ab = flat(b - a);
            float len2 = ab.lengthSq();
            passed = len2 > 1e-6f && dot(flat(pos - a), ab) / len2 >= 1.0f;
        }
        if (!passed) break;
        ++next_;
        stuckFor_ = 0;
        bestDist_ = 0;
        if (next_ >= n && looping) next_ = 0;
    }
    if (next_ >= n) {
        finished_ = true;
        return;
    }

    // Aim point: lookAhead units along the route from the car's place on its stretch.
    auto wp = [&](int k) { return route->child(static_cast<std::size_t>(looping ? (k % n + n) % n : k))->position(); };
    Vec3 target = wp(next_);
    Vec3 aim = target;
    {
        Vec3 a = (next_ > 0 || looping) ? wp(next_ - 1) : pos;
        Vec3 ab = flat(target - a);
        float len = ab.length();
        float along = len > 1e-3f ? std::clamp(dot(flat(pos - a), ab) / len, 0.0f, len) : len;
        float left = lookAhead;
        int seg = next_;
        Vec3 from = a + (len > 1e-3f ? ab / len * along : Vec3{});
        float rest = len - along;
        Vec3 dir = len > 1e-3f ? ab / len : Vec3{};
        int last = looping ? next_ + n : n - 1;
        while (left > rest && seg < last) {
            left -= rest;
            from = wp(seg);
            Vec3 to = wp(seg + 1);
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
    steer = std::clamp(heading / maxSteerAngle, -1.0f, 1.0f);

    float cruise = cruiseSpeed;
    if (isTraffic() && vehicle_ && vehicle_->aiSpeed() > 0) cruise = std::min(cruise, vehicle_->aiSpeed());
    // Speed: the tightest cap ahead that cannot be reached by easing off at kDecel.
    float dist = flatDist(pos, target);
    float c0 = std::min(capAt(next_), cruise);
    float want = std::min(std::sqrt(c0 * c0 + 2 * kDecel * dist), cruise);
    if (next_ + 1 < n || looping) {
        Vec3 after = wp(next_ + 1);
        float c = std::min(capAt((next_ + 1) % n), cruise);
        want = std::min(want, std::sqrt(c * c + 2 * kDecel * (dist + flatDist(target, after))));
    }
    // Facing well away from the aim: crawl round rather than run wide.
    float err = std::fabs(heading);
    if (err > 45) want = std::min(want, cornerSpeed);

    gas = std::clamp((want - speed_) * throttleGain, -1.0f, 1.0f);
    brake = 0;
    if (gas < 0 && speed_ < 0.5f) { gas = 0; brake = 1; }  // never back up to slow down
    if (gas < 0 && isTraffic()) { brake = std::min(1.0f, -gas); gas = 0; }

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
}

void CarAIDriver::seekStep(float dt, Vec3 pos, float& steer, float& gas, float& brake) {
    if (!goal) return;
    Vec3 target = goal->position();
    float dist = flatDist(pos, target);
    Vec3 local = node().inverseTransformDirection(target - pos);
    float heading = std::atan2(local.x, local.z) * kRad2Deg;
    steer = std::clamp(heading / maxSteerAngle, -1.0f, 1.0f);
    float want = std::min(cruiseSpeed, std::sqrt(2 * kDecel * std::max(0.0f, dist - reachRadius * 0.5f)) + cornerSpeed);
    if (std::fabs(heading) > 45) want = std::min(want, cornerSpeed * 1.5f);
    gas = std::clamp((want - speed_) * throttleGain, -1.0f, 1.0f);
    brake = 0;
    if (gas < 0) { brake = std::min(1.0f, -gas); gas = 0; }
    if (reverseFor_ > 0) {
        reverseFor_ -= dt;
        gas = -0.7f;
        steer = -steer;
        brake = 0;
        return;
    }
    // Progress is the distance closing; a goal that moves resets the measure.
    if (bestDist_ == 0 || dist < bestDist_ - 0.25f || dist > bestDist_ + 20) {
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

float CarAIDriver::senseAhead(Vec3 pos, float& steerAway) const {
    steerAway = 0;
    Vec3 fwd = flat(node().forward()).normalized();
    if (fwd.lengthSq() < 0.5f) return senseRange;
    Vec3 right{fwd.z, 0, -fwd.x};
    // The rays start at the nose, clear of the vehicle's own colliders.
    float nose = 2.5f;
    if (vehicle_ && vehicle_->aiFrontWheel())
        nose = std::max(1.0f, dot(vehicle_->aiFrontWheel()->position() - pos, fwd) + 1.2f);
    // At bumper height: low enough to meet a car's body, high enough to clear the ground.
    Vec3 origin = pos + fwd * nose + node().up() * 0.45f;
    const float angles[3] = {0, -14, 14};
    float nearest = senseRange;
    float side[3] = {senseRange, senseRange, senseRange};
    const RigidBody* own = node().get<RigidBody>();
    for (int k = 0; k < 3; ++k) {
        float a = angles[k] * kDeg2Rad;
        Vec3 dir = fwd * std::cos(a) + right * std::sin(a);
        RaycastHit hit;
        if (!physics().raycast(origin, dir, senseRange, hit)) continue;
        if (hit.body && hit.body == own) continue;
        // Ground rising ahead is a slope to drive up, not something in the way.
        if (!hit.body && hit.normal.y > 0.55f) continue;
        side[k] = hit.distance;
        // Side rays see things beside the lane too; they count at their distance ahead.
        nearest = std::min(nearest, hit.distance * (k == 0 ? 1.0f : std::cos(a) * 1.4f));
    }
    // Something close on one side only: lean toward the clearer side.
    if (side[1] < senseRange * 0.6f || side[2] < senseRange * 0.6f) steerAway = side[1] < side[2] ? 0.5f : -0.5f;
    return nearest;
}

bool CarAIDriver::needsRescue(float dt, Vec3 pos) {
    if (waypointCount() == 0) return false;
    if (!finite(pos) || pos.y < -30 || std::fabs(pos.x) > arenaHalfSize || std::fabs(pos.z) > arenaHalfSize) return true;
    bool flipped = node().up().y < 0.3f;
    auto* body = node().get<RigidBody>();
    Vec3 v = body ? body->velocity() : Vec3{};
    if (!finite(v)) return true;
    bool held = vehicle_ && !vehicle_->aiInControl();
    bool stalled = !held && v.length() < 0.4f && (gas_ > 0.2f || reverseFor_ > 0);
    troubleFor_ = (flipped || stalled) ? troubleFor_ + dt : 0;
    // Blocked on purpose (a car ahead) is not trouble: it waits with its brake on.
    return troubleFor_ > respawnAfter;
}

}  // namespace rb
