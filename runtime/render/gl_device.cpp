/*
 * Turns shader sources, meshes and textures into OpenGL objects, and wraps an off-screen render
 * target. Resources are made lazily: the upload functions and ensureTarget return at once when the
 * uploaded flag is set, so callers can call them before every use. The shader dialect and the
 * shared white texture are file-wide state tied to the current context. The dialect must be set
 * before the first program is built, and every function that touches GL needs its context current.
 */
#include "runtime/render/gl_device.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/render/mesh_data.h"
#include "runtime/render/texture_data.h"

namespace rb::gl {

namespace {
// Read at each shader compile, so changing it does not affect programs already built.
bool g_es = false;
}

void setContextEs(bool es) { g_es = es; }

const char* versionHeader(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

const char* versionHeader() { return versionHeader(g_es); }

namespace {
GLuint compile(GLenum type, std::string_view src, std::string& error) {
    GLuint s = glCreateShader(type);
    // The header goes in as a separate first string because #version must precede the rest of the
    // source. Length -1 marks it as null-terminated; the string_view may not be, so its size is
    // passed.
    const char* parts[2] = {versionHeader(), src.data()};
    GLint lens[2] = {-1, static_cast<GLint>(src.size())};
    glShaderSource(s, 2, parts, lens);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint buildProgram(std::string_view vertex, std::string_view fragment, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    // Every failure path deletes the shaders made so far, so a 0 result leaves nothing for the
    // caller to free.
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) { glDeleteShader(vs); return 0; }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Detached as well as deleted: a shader still attached keeps its compiled form alive
    // for as long as the program, and the linked program no longer needs it.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void meshVertexLayout() {
    // The byte offsets follow Vertex: three position floats, three normal floats from 12, two uv
    // floats from 24. The calls write into the bound vertex array, so that must be bound first
    // along with the buffer.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
}

void upload(MeshData& m) {
    if (m.uploaded) return;
    // Terrain may still be only a height grid here. Its vertices must exist before their sizes and
    // pointers are read below.
    m.ensureGeometry();
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records the index buffer binding, so this has to happen while m.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
    meshVertexLayout();
    glBindVertexArray(0);
    // From here on, changes to the CPU vertices or indices no longer reach the GPU.
    m.uploaded = true;
}

void upload(TextureImpl& t) {
    if (t.uploaded) return;
    // A render target has no pixels to send or flip; it gets empty storage and a framebuffer
    // instead.
    if (t.renderTarget) { ensureTarget(t); return; }
    glGenTextures(1, &t.glTexture);
    glBindTexture(GL_TEXTURE_2D, t.glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's first row is the bottom one; flipped in place so UVs run bottom-up. The pixels
    // are not read again once the GPU has them, and their memory goes back.
    std::size_t row = static_cast<std::size_t>(t.w) * 4;
    // Stopping at half the height swaps each pair once. With h = 5, rows 0 and 4 and rows 1 and 3
    // change places, and row 2 stays.
    for (int y = 0; y < t.h / 2; ++y)
        std::swap_ranges(t.rgba.data() + static_cast<std::size_t>(y) * row, t.rgba.data() + static_cast<std::size_t>(y + 1) * row,
                         t.rgba.data() + static_cast<std::size_t>(t.h - 1 - y) * row);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    // Swapping with an empty vector frees the allocation, which clear() would keep.
    std::vector<std::uint8_t>().swap(t.rgba);
    if (t.smooth) {
        // Mipmaps are built from level 0, so the image must already be uploaded.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // GL's default minifying filter expects mipmaps; without this the texture would be
        // incomplete, as it has only one level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.uploaded = true;
}

void ensureTarget(TextureImpl& t) {
    if (t.uploaded) return;
    glGenTextures(1, &t.glTexture);
    glBindTexture(GL_TEXTURE_2D, t.glTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.w, t.h);
    glGenFramebuffers(1, &t.fbo);
    // The attachments go to the bound framebuffer. Framebuffer 0 is bound again at the end, not
    // the caller's previous one, so callers bind their own target after this call.
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.glTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthRb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.uploaded = true;
}

namespace {
GLuint g_white = 0;
}

// The id belongs to the context that made it: a later context (tests and benchmarks open
// several windows in one process) must make its own, or another texture answers to it.
void releaseWhiteTexture() {
    // Deletion acts on the current context, so this must run while the one that made the texture
    // is still current.
    if (g_white) glDeleteTextures(1, &g_white);
    g_white = 0;
}

GLuint whiteTexture() {
    // A reference to the global, so glGenTextures stores the id where later calls and
    // releaseWhiteTexture find it. The first call also leaves the texture bound.
    GLuint& tex = g_white;
    if (!tex) {
        const unsigned char px[4] = {255, 255, 255, 255};
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return tex;
}

Image::Image() : tex_(new TextureImpl()) { tex_->renderTarget = true; }
Image::~Image() {
    // Without an upload no GL objects exist, and an unused Image can be destroyed without any GL
    // call.
    if (tex_->uploaded) {
        glDeleteFramebuffers(1, &tex_->fbo);
        glDeleteRenderbuffers(1, &tex_->depthRb);
        glDeleteTextures(1, &tex_->glTexture);
    }
    delete tex_;
}
// The GL image is made on first use, not on resize: a camera's effects often draw nothing
// (switched off), and their destination would hold a screen of colour and depth unused.
void Image::resize(int w, int h) {
    if (tex_->w == w && tex_->h == h) return;
    if (tex_->uploaded) {
        glDeleteFramebuffers(1, &tex_->fbo);
        glDeleteRenderbuffers(1, &tex_->depthRb);
        glDeleteTextures(1, &tex_->glTexture);
        // The old ids remain in the fields but count as gone; the next ensureTarget replaces them.
        // Ids fetched before a size change must therefore be fetched again.
        tex_->uploaded = false;
    }
    tex_->w = w;
    tex_->h = h;
}
int Image::width() const { return tex_->w; }
int Image::height() const { return tex_->h; }
Texture& Image::texture() { return *tex_; }  // upload() makes it when it is first bound
GLuint Image::fbo() const {
    // Creation works in a const method because only the object behind tex_ changes, not the
    // pointer.
    ensureTarget(*tex_);
    return tex_->fbo;
}
GLuint Image::colorTexture() const {
    ensureTarget(*tex_);
    return tex_->glTexture;
}

}  // namespace rb::gl
