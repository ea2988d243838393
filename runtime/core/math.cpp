/*
 * Converts quaternions to Euler angles in degrees, builds them from directions, and blends between
 * them. Most of the branches catch inputs where the general formula would divide by something near
 * zero or lose an axis.
 */
#include "platform/engine/math.h"

namespace rb {

namespace {
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must become 0 to keep the
    // result below 360.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vec3 Quat::eulerAngles() const {
    // Inverse of yaw * pitch * roll (y, x, z).
    Quat q = normalized();
    float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch, yaw, roll;
    // Near straight up or down (beyond about 89.7 degrees) yaw and roll turn about the same axis,
    // so roll is fixed at 0 and yaw carries the whole turn.
    if (std::fabs(sinPitch) > 0.99999f) {
        pitch = std::copysign(kPi / 2, sinPitch);
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        roll = 0;
    } else {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return {wrap360(pitch * kRad2Deg), wrap360(yaw * kRad2Deg), wrap360(roll * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 dir, Vec3 up) {
    Vec3 f = dir.normalized();
    if (f.lengthSq() < 1e-12f) return {};
    Vec3 r = cross(up, f);
    // When up is parallel to the direction, z stands in for it, and if that is parallel too, x
    // becomes the right vector.
    if (r.lengthSq() < 1e-12f) r = cross(Vec3{0, 0, 1}, f).lengthSq() > 1e-12f ? cross(Vec3{0, 0, 1}, f) : Vec3{1, 0, 0};
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch divides by a component that is not near zero. A half turn about y has trace -1,
    // so the m11 branch runs with s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::fromTo(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d > 0.999999f) return {};
    // Opposite vectors have no unique axis and would give a zero quaternion below, so any
    // perpendicular one serves.
    if (d < -0.999999f) {
        Vec3 axis = cross(Vec3{1, 0, 0}, a);
        if (axis.lengthSq() < 1e-6f) axis = cross(Vec3{0, 1, 0}, a);
        return angleAxis(180.0f, axis);
    }
    Vec3 c = cross(a, b);
    // Normalizing this halves the angle: at 90 degrees both the cross length and w are 1, giving
    // 0.707 each.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    // q and -q are the same rotation; flipping one takes the shorter arc.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Nearly equal rotations are blended linearly, as sin(th) would approach zero.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = angleBetween(from, to);
    // With 90 degrees to go and a limit of 30, slerp gets t = 1/3.
    if (angle <= maxDegrees || angle == 0.0f) return to;
    return slerp(from, to, maxDegrees / angle);
}

}  // namespace rb
