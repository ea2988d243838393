/*
 * Gathers coloured, textured triangles in CPU memory and draws them with few OpenGL calls. init
 * builds the program and buffers once; each pass then runs begin, any state and geometry calls,
 * and end. Vertices collect in verts_ until the texture or clip changes, the vector fills or the
 * pass ends, and flush then draws them with the state they were added under.
 */
#include "runtime/render/batch2d.h"

#include "runtime/render/gl_device.h"
#include "runtime/render/shaders.h"
#include "runtime/render/texture_data.h"

namespace rb {

Batch2D::Batch2D() { verts_.reserve(6 * 4096); }
Batch2D::~Batch2D() = default;

bool Batch2D::init(std::string& error) {
    program_ = gl::buildProgram(shaders::kUiVertex, shaders::kUiFragment, error);
    if (!program_) return false;
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    texLoc_ = glGetUniformLocation(program_, "uTex");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Counted in vertices, not bytes. It starts at what verts_ holds without growing, so flush
    // rarely has to reallocate the buffer.
    vboCapacity_ = verts_.capacity();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_ * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    // Nine packed floats make a 36-byte stride: position at 0, uv at 8, colour at 16, mode at 32.
    // A change to UiVertex must be matched here.
    GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    glBindVertexArray(0);
    return true;
}

void Batch2D::begin(int w, int h) {
    screenW_ = w;
    screenH_ = h;
    drawCalls_ = 0;
    verts_.clear();
    tex_ = gl::whiteTexture();
    mode_ = 0;
    clip_[2] = -1;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0 leaves 0.5, where the
    // colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Batch2D::end() {
    flush();
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
}

void Batch2D::setTexture(std::uint32_t t, bool alphaOnly) {
    if (t == 0) t = gl::whiteTexture();
    // The mode travels in each vertex, so changing it alone needs no flush.
    if (t == tex_) { mode_ = alphaOnly ? 1.0f : 0.0f; return; }
    flush();
    tex_ = t;
    mode_ = alphaOnly ? 1.0f : 0.0f;
}

void Batch2D::setTexture(Texture* t) {
    auto* impl = static_cast<TextureImpl*>(t);
    // The u suffix picks the integer overload; a plain 0 would convert equally well to a null
    // pointer.
    if (!impl) { setTexture(0u); return; }
    gl::upload(*impl);
    setTexture(impl->glTexture, false);
}

void Batch2D::setClip(int x, int y, int w, int h) {
    if (clip_[0] == x && clip_[1] == y && clip_[2] == w && clip_[3] == h) return;
    flush();
    clip_[0] = x; clip_[1] = y; clip_[2] = w; clip_[3] = h;
}

void Batch2D::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
    vertex(x0, y0, u0, v0, c);
    vertex(x1, y0, u1, v0, c);
    vertex(x1, y1, u1, v1, c);
    vertex(x0, y0, u0, v0, c);
    vertex(x1, y1, u1, v1, c);
    vertex(x0, y1, u0, v1, c);
}

void Batch2D::vertex(float x, float y, float u, float v, Color c) {
    // Flushing only after a whole triangle keeps its vertices in one draw. Otherwise push_back
    // grows the vector, and flush enlarges the GL buffer to match.
    if (verts_.size() == verts_.capacity() && verts_.size() % 3 == 0) flush();
    verts_.push_back({x, y, u, v, c.r, c.g, c.b, c.a, mode_});
}

void Batch2D::flush() {
    if (verts_.empty()) return;
    // A partial triangle waits for the next batch: of 7 vertices, 6 are drawn and the seventh
    // moves to the front.
    std::size_t n = verts_.size() - verts_.size() % 3;
    if (clip_[2] >= 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip_[0], clip_[1], clip_[2], clip_[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glUseProgram(program_);
    glUniform2f(screenLoc_, float(screenW_), float(screenH_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glUniform1i(texLoc_, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (n > vboCapacity_) {
        vboCapacity_ = n;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    }
    // Orphan-free streaming: llvmpipe and phones both handle a sub-data upload well.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(UiVertex)), verts_.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    ++drawCalls_;
    verts_.erase(verts_.begin(), verts_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace rb
