#pragma once
// Thin helpers over OpenGL 3.3 core (and GLSL ES 3.0 sources): programs, uploads,
// off-screen images. Only runtime/render and runtime/ui include this.
#include <epoxy/gl.h>

#include <string>
#include <string_view>

#include "platform/engine/render.h"

namespace rb {

class MeshData;
class TextureImpl;

namespace gl {

// "#version 330 core" on a desktop context; "#version 300 es" with precisions on an ES
// one, so the same sources serve phones. The window says which it made.
const char* versionHeader();
void setContextEs(bool es);
// The header for either kind (the ES check of the shaders in the tests uses it).
const char* versionHeader(bool es);
// Compiles and links; 0 with the compiler's log in error.
GLuint buildProgram(std::string_view vertex, std::string_view fragment, std::string& error);
// Position, normal and uv of `Vertex` on attributes 0-2, from the bound array buffer.
void meshVertexLayout();
void upload(MeshData& m);
void upload(TextureImpl& t);
// A render target texture with its framebuffer (and depth).
void ensureTarget(TextureImpl& t);
GLuint whiteTexture();
// Deletes it with the context that owns it; the next use makes a new one.
void releaseWhiteTexture();

// An off-screen colour + depth image handed to post effects.
class Image final : public RenderImage {
public:
    Image();
    ~Image() override;
    void resize(int w, int h);
    int width() const override;
    int height() const override;
    Texture& texture() override;
    GLuint fbo() const;
    GLuint colorTexture() const;
private:
    TextureImpl* tex_;
};

}  // namespace gl
}  // namespace rb
