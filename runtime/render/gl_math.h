#pragma once
// Conversions between the engine's value types and GLM, and the camera matrices.
// Our world has +z forward (left-handed); GL's eye space looks down -z, so the view
// matrix flips z.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/math.h"
#include "platform/engine/render.h"

namespace rb {

inline glm::vec3 toGlm(Vec3 v) { return {v.x, v.y, v.z}; }
inline glm::quat toGlm(Quat q) { return glm::quat(q.w, q.x, q.y, q.z); }
inline Vec3 fromGlm(glm::vec3 v) { return {v.x, v.y, v.z}; }

inline glm::mat4 trs(Vec3 p, Quat r, Vec3 s) {
    glm::mat4 m = glm::mat4_cast(toGlm(r));
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p.x, p.y, p.z, 1);
    return m;
}
inline glm::mat4 worldMatrix(const Node& n) { return trs(n.position(), n.rotation(), n.lossyScale()); }

inline glm::mat4 viewFrom(Vec3 pos, Quat rot) {
    glm::mat4 world = trs(pos, rot, Vec3::one());
    glm::mat4 flip = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
    return flip * glm::inverse(world);
}

inline glm::mat4 projection(const Camera& c, float aspect) {
    if (c.orthographic) {
        float h = c.orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, c.nearClip, c.farClip);
    }
    return glm::perspective(glm::radians(c.fieldOfView), aspect, c.nearClip, c.farClip);
}

// Six planes (a, b, c, d) with inside where dot(n, p) + d >= 0.
struct Frustum {
    glm::vec4 planes[6];
    void fromMatrix(const glm::mat4& vp) {
        glm::mat4 m = glm::transpose(vp);
        planes[0] = m[3] + m[0];
        planes[1] = m[3] - m[0];
        planes[2] = m[3] + m[1];
        planes[3] = m[3] - m[1];
        planes[4] = m[3] + m[2];
        planes[5] = m[3] - m[2];
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    bool sphereVisible(glm::vec3 c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

}  // namespace rb
