#pragma once
// Batched 2D quads and triangles in screen pixels (origin bottom-left), for the UI and
// full-screen overlays. A batch breaks only when the texture or the clip changes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace rb {

class Texture;

struct UiVertex {
    float x, y, u, v;
    float r, g, b, a;
    float mode;   // 0: RGBA texture, 1: alpha-only glyph atlas
};

class Batch2D {
public:
    Batch2D();
    ~Batch2D();
    bool init(std::string& error);

    void begin(int screenW, int screenH);
    void end();
    // 0 is the plain white texture.
    void setTexture(std::uint32_t glTexture, bool alphaOnly = false);
    void setTexture(Texture* t);
    // Clip to a pixel rectangle; w < 0 turns clipping off.
    void setClip(int x, int y, int w, int h);
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c);
    void vertex(float x, float y, float u, float v, Color c);   // three per triangle
    int drawCalls() const { return drawCalls_; }

private:
    void flush();
    std::vector<UiVertex> verts_;
    std::uint32_t program_ = 0, vao_ = 0, vbo_ = 0;
    int screenLoc_ = -1, texLoc_ = -1;
    std::uint32_t tex_ = 0;
    float mode_ = 0;
    int clip_[4] = {0, 0, -1, -1};
    int screenW_ = 1, screenH_ = 1;
    int drawCalls_ = 0;
    std::size_t vboCapacity_ = 0;
};

}  // namespace rb
