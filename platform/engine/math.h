/*
 * Supplies the vector, quaternion and colour arithmetic that the input, physics and reflection
 * headers build on. The types are plain values with no shared state, so calls need no set-up and
 * results come back as new values, apart from the compound assignments on Vec3. Angles given in
 * degrees become half-angle quaternions; products of those compose rotations, and multiplying one
 * by a Vec3 turns the vector. The rotation code expects unit quaternions and does not renormalise
 * them, so long chains of products need normalized() to stop rounding drift.
 */
#pragma once
// Small value types for positions, rotations and colours. Angles taken or returned in
// degrees are named so; everything else is radians-free (quaternions, vectors).
#include <cmath>
#include <algorithm>

namespace rb {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Exact comparison of each component, with no tolerance, so values that went through different
    // arithmetic may differ by rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when only comparing lengths; compare it with the squared limit, e.g.
    // 25 for a distance of 5.
    constexpr float lengthSq() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        // A vector too short to have a dependable direction gives zero rather than a division by
        // almost nothing, so callers can get a result that is not of unit length.
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: swapping the arguments flips the sign. Here right() x up() gives forward().
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// t is not clamped: values outside 0..1 extrapolate past a or b.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// Moves a toward b by at most maxStep; lands exactly on b when closer than that.
inline Vec3 moveTowards(Vec3 a, Vec3 b, float maxStep) {
    Vec3 d = b - a;
    float l = d.length();
    // The zero test still matters when maxStep is negative: equal points would otherwise reach the
    // division by l below.
    if (l <= maxStep || l == 0.0f) return b;
    return a + d / l * maxStep;
}
// With a step of 3, 0 toward 10 gives 3, while 9 gives 10 instead of overshooting to 12.
inline float moveTowards(float a, float b, float maxStep) {
    if (std::fabs(b - a) <= maxStep) return b;
    return a + (b > a ? maxStep : -maxStep);
}
constexpr float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {}; }
    // Compares components, not rotations: q and its negation turn vectors identically but are
    // unequal here.
    constexpr bool operator==(const Quat&) const = default;

    // The right-hand factor acts first: (a * b) * v equals a * (b * v) for unit quaternions.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        // Two cross products replace the full q * v * conjugate(q), which holds only for unit
        // length. For 90 degrees about up and v = forward(), t is about (1.41, 0, 0), t * w adds
        // (1, 0, 0) and cross(u, t) adds (0, 0, -1), giving right().
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // Equals the inverse rotation only when the quaternion has unit length.
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    static Quat angleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.normalized();
        // Half the angle, because rotating a vector applies the quaternion twice, once on each
        // side.
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation about z, then x, then y (roll, pitch, yaw), angles in degrees.
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) *
               angleAxis(zDeg, Vec3::forward());
    }
    static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
    // Inverse of euler(): angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const;
    // Rotation whose forward (+z) is dir and whose up is as close to up as possible.
    static Quat lookRotation(Vec3 dir, Vec3 up = Vec3::up());
    static Quat fromTo(Vec3 from, Vec3 to);
};

constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat slerp(Quat a, Quat b, float t);
inline float angleBetween(Quat a, Quat b) {
    // The absolute value treats q and -q as the same rotation, keeping the result within 0..180
    // degrees.
    float d = std::fabs(dot(a.normalized(), b.normalized()));
    // Rounding can push the dot product just above 1, where acos would return NaN.
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}
Quat rotateTowards(Quat from, Quat to, float maxDegrees);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};
// Blends alpha like the other channels, without clamping: white() to clear() at 0.25 gives 0.75 in
// all four.
constexpr Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace rb
