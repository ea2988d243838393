/*
 * Turns an image's rectangle, fill method and fill amount into triangles handed to a callback, and
 * keeps no state between calls. A fill name becomes an enum value, which picks between one
 * rectangle, whole or cut, and a fan of triangles around the centre. Texture coordinates follow a
 * point's place in the full rectangle, so a partial fill crops the picture instead of squeezing
 * it.
 */
#pragma once
// Triangles of an image with its fill, in the rectangle's own units; the UI draws them
// and tests measure them.
#include <cmath>
#include <string_view>

#include "platform/engine/ui.h"

namespace rb {

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial };

// The match is exact and case-sensitive; a name that matches none of the three draws the whole
// image and ignores the fill amount.
inline FillMethod fillMethodOf(std::string_view s) {
    if (s == "horizontal") return FillMethod::Horizontal;
    if (s == "vertical") return FillMethod::Vertical;
    if (s == "radial") return FillMethod::Radial;
    return FillMethod::None;
}

// emit(x, y, u, v) is called three times per triangle.
template <class F>
void imageGeometry(const Rect& r, FillMethod method, float amount, int origin, bool clockwise, F&& emit) {
    amount = clamp01(amount);
    auto quad = [&](float x0, float y0, float x1, float y1) {
        // Measured against r and not the smaller quad: filling 0.25 of the width gives u from 0 to
        // 0.25. A rectangle with no width or height yields 0 instead of a division by zero.
        auto U = [&](float x) { return r.w > 0 ? (x - r.x) / r.w : 0; };
        auto V = [&](float y) { return r.h > 0 ? (y - r.y) / r.h : 0; };
        emit(x0, y0, U(x0), V(y0)); emit(x1, y0, U(x1), V(y0)); emit(x1, y1, U(x1), V(y1));
        emit(x0, y0, U(x0), V(y0)); emit(x1, y1, U(x1), V(y1)); emit(x0, y1, U(x0), V(y1));
    };
    switch (method) {
        case FillMethod::None: quad(r.x, r.y, r.x + r.w, r.y + r.h); return;
        case FillMethod::Horizontal:
            if (amount <= 0) return;
            // Origin 1 keeps the far edge fixed, and other values grow from the near one. With x
            // 10, width 200 and amount 0.25 the quad spans 160 to 210, otherwise 10 to 60.
            if (origin == 1) quad(r.x + r.w * (1 - amount), r.y, r.x + r.w, r.y + r.h);
            else quad(r.x, r.y, r.x + r.w * amount, r.y + r.h);
            return;
        case FillMethod::Vertical:
            if (amount <= 0) return;
            if (origin == 1) quad(r.x, r.y + r.h * (1 - amount), r.x + r.w, r.y + r.h);
            else quad(r.x, r.y, r.x + r.w, r.y + r.h * amount);
            return;
        case FillMethod::Radial: {
            if (amount <= 0) return;
            float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, hw = r.w * 0.5f, hh = r.h * 0.5f;
            float sign = clockwise ? 1.0f : -1.0f;
            // Angles clockwise from the top; the corners split the sweep into straight edges.
            auto point = [&](float a, float& x, float& y) {
                // Stretches the ray from the centre until it meets the nearer side. At angle 0 dx
                // is 0 and is skipped, t becomes hh, and the point is the middle of the top edge.
                float dx = std::sin(a) * sign, dy = std::cos(a);
                float t = 1e30f;
                if (std::fabs(dx) > 1e-7f) t = std::min(t, hw / std::fabs(dx));
                if (std::fabs(dy) > 1e-7f) t = std::min(t, hh / std::fabs(dy));
                x = cx + dx * t;
                y = cy + dy * t;
            };
            // For a 200 by 100 rectangle the corner lies at atan2(100, 50), about 63 degrees, so
            // the stops are near 63, 117, 243 and 297.
            float corner = std::atan2(hw, hh);
            float stops[6] = {corner, kPi - corner, kPi + corner, 2 * kPi - corner, 0, 0};
            float end = amount * 2 * kPi;
            float a0 = 0, x0, y0;
            point(a0, x0, y0);
            auto U = [&](float x) { return r.w > 0 ? (x - r.x) / r.w : 0; };
            auto V = [&](float y) { return r.h > 0 ? (y - r.y) / r.h : 0; };
            // Four passes run to the corners and the fifth closes the sweep at end. With that
            // rectangle and amount 0.25, end is 90 degrees: one triangle reaches 63, the next 90,
            // and the loop stops.
            for (int i = 0; i < 5; ++i) {
                float a1 = i < 4 ? std::min(stops[i], end) : end;
                if (a1 <= a0) continue;
                float x1, y1;
                point(a1, x1, y1);
                emit(cx, cy, 0.5f, 0.5f);
                emit(x0, y0, U(x0), V(y0));
                emit(x1, y1, U(x1), V(y1));
                a0 = a1; x0 = x1; y0 = y1;
                if (a0 >= end) break;
            }
            return;
        }
    }
}

}  // namespace rb
