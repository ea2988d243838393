// Drawing the laid-out UI: images with fills and tints, and text from the glyph atlas.
// Text layouts are cached per label and rebuilt only when what they show changes.
#include <algorithm>
#include <cmath>

#include "platform/onscreen_input.h"
#include "runtime/render/batch2d.h"
#include "runtime/render/gl_device.h"
#include "runtime/render/render_system.h"
#include "runtime/ui/font.h"
#include "runtime/ui/rich_text.h"
#include "runtime/ui/ui_geometry.h"
#include "runtime/ui/ui_system.h"

namespace rb {

struct TextLayout {
    struct Quad {
        float x0, y0, x1, y1, u0, v0, u1, v1;
        Color color;
    };
    struct Line {
        std::size_t begin, end;
        float width;
    };
    std::string source;
    Color color;
    int px = 0;
    Rect rect;
    std::string alignment;
    bool wrap = false, bold = false, rich = true, shrink = false;
    float fit = 1;  // the shrink applied to fit the rectangle's width
    std::uint32_t generation = 0;
    std::vector<RichChar> chars;
    std::vector<Line> lines;
    std::vector<Quad> quads;
};

Text::Text() = default;
Text::~Text() = default;

namespace {

constexpr float kMinFit = 0.5f;  // a shrunk label stays at least half its size

bool layoutCurrent(const TextLayout& l, const Text& t, int px, const Rect& r) {
    return l.generation == FontCache::get().generation() && l.px == px && l.rect == r && l.color == t.color &&
           l.wrap == t.wrap && l.bold == t.bold && l.rich == t.richText && l.shrink == t.shrinkToFit &&
           l.alignment == t.alignment && l.source == t.text;
}

void buildLayout(TextLayout& l, const Text& t, int px, const Rect& r) {
    FontCache& fonts = FontCache::get();
    l.source = t.text;
    l.color = t.color;
    l.px = px;
    l.rect = r;
    l.alignment = t.alignment;
    l.wrap = t.wrap;
    l.bold = t.bold;
    l.rich = t.richText;
    l.shrink = t.shrinkToFit;
    l.fit = 1;
    l.chars.clear();
    l.lines.clear();
    l.quads.clear();
    parseRichText(t.text, t.color, t.richText, l.chars);
    std::uint32_t gen = fonts.generation();
    auto adv = [&](char32_t cp) {
        const Glyph* g = fonts.glyph(t.bold, px, cp);
        return g ? std::round(g->advance) : 0.0f;
    };
    // Greedy wrapping at spaces; a word longer than the line breaks where it must.
    std::size_t start = 0, lastSpace = SIZE_MAX;
    float x = 0, widthAtSpace = 0;
    for (std::size_t i = 0; i < l.chars.size(); ++i) {
        char32_t cp = l.chars[i].cp;
        if (cp == '\n') {
            l.lines.push_back({start, i, x});
            start = i + 1;
            x = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        float a = adv(cp);
        if (t.wrap && x + a > r.w && i > start && cp != ' ') {
            if (lastSpace != SIZE_MAX) {
                l.lines.push_back({start, lastSpace, widthAtSpace});
                start = lastSpace + 1;
                x = 0;
                for (std::size_t k = start; k < i; ++k) x += adv(l.chars[k].cp);
            } else {
                l.lines.push_back({start, i, x});
                start = i;
                x = 0;
            }
            lastSpace = SIZE_MAX;
        }
        if (cp == ' ') {
            lastSpace = i;
            widthAtSpace = x;
        }
        x += a;
    }
    l.lines.push_back({start, l.chars.size(), x});

    FontMetrics m = fonts.metrics(t.bold, px);
    float total = m.lineHeight * float(l.lines.size());
    const std::string& al = t.alignment;
    bool upper = al.rfind("upper", 0) == 0, lower = al.rfind("lower", 0) == 0;
    bool left = al.size() >= 4 && al.compare(al.size() - 4, 4, "Left") == 0;
    bool right = al.size() >= 5 && al.compare(al.size() - 5, 5, "Right") == 0;
    float top = upper ? r.y + r.h : lower ? r.y + total : r.y + (r.h + total) * 0.5f;
    float descent = m.lineHeight - m.ascender;
    (void)descent;
    float widest = 0;
    for (const auto& line : l.lines) widest = std::max(widest, line.width);
    if (t.shrinkToFit && widest > r.w && r.w > 0) l.fit = std::max(kMinFit, r.w / widest);
    for (std::size_t li = 0; li < l.lines.size(); ++li) {
        const auto& line = l.lines[li];
        float baseline = std::round(top - m.ascender - m.lineHeight * float(li));
        float pen = left ? r.x : right ? r.x + r.w - line.width : r.x + (r.w - line.width) * 0.5f;
        pen = std::round(pen);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = fonts.glyph(t.bold, px, l.chars[i].cp);
            if (!g) continue;
            if (g->w > 0) {
                float x0 = pen + float(g->bearingX), y1 = baseline + float(g->bearingY);
                l.quads.push_back({x0, y1 - float(g->h), x0 + float(g->w), y1, g->u0, g->v1, g->u1, g->v0, l.chars[i].color});
            }
            pen += std::round(g->advance);
        }
    }
    // The atlas started over while laying out: the early quads point at old glyphs.
    if (fonts.generation() != gen) return buildLayout(l, t, px, r);
    if (l.fit < 1) {
        // Laid out at full size, then drawn smaller about the point the alignment keeps:
        // no glyph size is rasterised for it, so a growing amount never allocates.
        const float ax = left ? r.x : right ? r.x + r.w : r.x + r.w * 0.5f;
        const float ay = upper ? r.y + r.h : lower ? r.y : r.y + r.h * 0.5f;
        for (auto& q : l.quads) {
            q.x0 = ax + (q.x0 - ax) * l.fit;
            q.x1 = ax + (q.x1 - ax) * l.fit;
            q.y0 = ay + (q.y0 - ay) * l.fit;
            q.y1 = ay + (q.y1 - ay) * l.fit;
        }
    }
    l.generation = fonts.generation();
}

void syncAtlas() {
    FontCache& f = FontCache::get();
    constexpr int n = FontCache::kAtlasSize;
    if (!f.glTexture) {
        glGenTextures(1, &f.glTexture);
        glBindTexture(GL_TEXTURE_2D, f.glTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, n, n, 0, GL_RED, GL_UNSIGNED_BYTE, f.atlas());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f.dirtyMin = n;
        f.dirtyMax = -1;
        return;
    }
    if (f.dirtyMax < f.dirtyMin) return;
    int y0 = std::max(0, f.dirtyMin), y1 = std::min(n - 1, f.dirtyMax);
    glBindTexture(GL_TEXTURE_2D, f.glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, n, y1 - y0 + 1, GL_RED, GL_UNSIGNED_BYTE, f.atlas() + static_cast<std::size_t>(y0) * n);
    f.dirtyMin = n;
    f.dirtyMax = -1;
}

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color tintOf(const Node& n, const Image& im) {
    const Button* b = n.get<Button>();
    if (!b || (b->targetGraphic && b->targetGraphic != &im)) {
        b = n.parent() ? n.parent()->get<Button>() : nullptr;
        if (b && b->targetGraphic != &im) b = nullptr;
    }
    if (!b || !b->isActiveAndEnabled()) return Color::white();
    if (!b->interactable) return b->disabledColor;
    return b->held_ ? b->pressedColor : b->normalColor;
}

// Every texture the images under n can show now, hidden ones included, each once.
void collectTextures(Node& n, std::vector<Texture*>& out) {
    if (Image* im = n.get<Image>(); im && im->texture &&
        std::find(out.begin(), out.end(), im->texture) == out.end())
        out.push_back(im->texture);
    for (std::size_t i = 0; i < n.childCount(); ++i) collectTextures(*n.child(i), out);
}

float zAngle(const Node& n) {
    Quat q = n.rotation();
    return 2 * std::atan2(q.z, q.w);
}

}  // namespace

void UiSystem::sceneLoaded() {
    RenderSystem* rs = RenderSystem::instance();
    if (!rs || !rs->gpu() || !FontCache::get().ready()) return;
    warmSizes_.clear();
    for (Canvas* c : liveCanvases()) warmNode(c->node(), c);
    // Captions the code sets later are not in the scene: every printable ASCII glyph in
    // the label sizes, smallest first, while the atlas stays under half full (so warming
    // never makes it start over; large titles keep to their own text and the digits).
    std::sort(warmSizes_.begin(), warmSizes_.end());
    warmSizes_.erase(std::unique(warmSizes_.begin(), warmSizes_.end()), warmSizes_.end());
    std::sort(warmSizes_.begin(), warmSizes_.end(), [](int a, int b) { return (a >> 1) < (b >> 1); });
    FontCache& fonts = FontCache::get();
    std::size_t done = 0;
    for (int key : warmSizes_) {
        int px = key >> 1;
        // One size's set takes about 95 glyphs of px by 0.6 px.
        int rows = int(95.0f * float(px) * float(px) * 0.6f / float(FontCache::kAtlasSize)) + px;
        if (fonts.rowsUsed() + rows > FontCache::kAtlasSize / 2) break;
        for (char32_t c = 32; c < 127; ++c) fonts.glyph((key & 1) != 0, px, c);
        ++done;
    }
    // The captions code sets on big bold titles ("LEVEL COMPLETE", "MISSION FAILED") are
    // capitals: those for the larger sizes, up to three quarters of the atlas.
    for (std::size_t i = done; i < warmSizes_.size(); ++i) {
        int key = warmSizes_[i], px = key >> 1;
        int rows = int(27.0f * float(px) * float(px) * 0.7f / float(FontCache::kAtlasSize)) + px;
        if ((key & 1) == 0) continue;
        if (fonts.rowsUsed() + rows > FontCache::kAtlasSize * 3 / 4) break;
        fonts.glyph(true, px, ' ');
        for (char32_t c = 'A'; c <= 'Z'; ++c) fonts.glyph(true, px, c);
    }
    warmDraws();
}

// A software driver builds a shader for each texture format and sampling it meets the
// first time it draws with it, which allocates and stalls the frame a panel opens in.
// Each texture the scene's images can show, the glyph atlas and the plain white one are
// drawn once now, clipped and not, as fully transparent quads that leave the frame as it is.
void UiSystem::warmDraws() {
    Batch2D* batch = RenderSystem::instance()->batch2d();
    if (!batch) return;
    std::vector<Texture*> textures;
    for (Canvas* c : liveCanvases()) collectTextures(c->node(), textures);
    syncAtlas();
    const Color clear{1, 1, 1, 0};
    Vec2 screen = screenSize();
    batch->begin(int(screen.x), int(screen.y));
    for (int clipped = 0; clipped < 2; ++clipped) {
        if (clipped) batch->setClip(0, 0, 1, 1);
        else batch->setClip(0, 0, -1, -1);
        auto draw = [&] { batch->quad(0, 0, 1, 1, 0, 0, 1, 1, clear); };
        batch->setTexture(static_cast<Texture*>(nullptr));
        draw();
        batch->setTexture(FontCache::get().glTexture, true);
        draw();
        for (Texture* t : textures) {
            batch->setTexture(t);
            draw();
        }
    }
    batch->end();
}

void UiSystem::warmNode(Node& n, const Canvas* canvas) {
    if (const Canvas* own = n.get<Canvas>()) canvas = own;
    if (Text* tx = n.get<Text>(); tx && canvas) {
        // What counters, timers and coin totals step through, with the thousands
        // separators locales use.
        static const char32_t kCounting[] = U"0123456789.,:;-+%/()$ xX\u00a0\u202f";
        int size = std::max(1, int(std::lround(tx->fontSize * canvas->scaleFactor())));
        warmSizes_.push_back(size * 2 + (tx->bold ? 1 : 0));
        FontCache& fonts = FontCache::get();
        for (const char32_t* c = kCounting; *c; ++c) fonts.glyph(tx->bold, size, *c);
        fonts.metrics(tx->bold, size);
        if (!tx->layout_) tx->layout_ = std::make_unique<TextLayout>();
        TextLayout& l = *tx->layout_;
        std::size_t room = std::max<std::size_t>(64, tx->text.size() * 2);
        l.source.reserve(room);
        l.alignment.reserve(32);
        l.chars.reserve(room);
        l.lines.reserve(8);
        l.quads.reserve(room);
        parseRichText(tx->text, tx->color, tx->richText, l.chars);
        for (const RichChar& rc : l.chars) fonts.glyph(tx->bold, size, rc.cp);
        l.chars.clear();
        l.generation = 0;  // laid out for real when first drawn
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) warmNode(*n.child(i), canvas);
}

void UiSystem::drawElements() {
    RenderSystem* rs = RenderSystem::instance();
    Batch2D* batch = rs && rs->gpu() ? rs->batch2d() : nullptr;
    if (!batch) return;
    Vec2 screen = screenSize();
    batch->begin(int(screen.x), int(screen.y));
    bool fontsOk = FontCache::get().ready();
    for (const Element& e : elements_) {
        Node& n = *e.node;
        Image* im = n.get<Image>();
        Text* tx = n.get<Text>();
        if ((!im || !im->enabled()) && (!tx || !tx->enabled())) continue;
        float k = e.canvas->scaleFactor();
        if (e.clipped) {
            int cx = int(std::floor(e.clip.x * k)), cy = int(std::floor(e.clip.y * k));
            batch->setClip(cx, cy, int(std::ceil((e.clip.x + e.clip.w) * k)) - cx, int(std::ceil((e.clip.y + e.clip.h) * k)) - cy);
        } else {
            batch->setClip(0, 0, -1, -1);
        }
        Rect px{e.rect.x * k, e.rect.y * k, e.rect.w * k, e.rect.h * k};
        if (im && im->enabled()) {
            Color c = mul(im->color, tintOf(n, *im));
            batch->setTexture(im->texture);
            float a = zAngle(n);
            FillMethod fm = fillMethodOf(im->fillMethod);
            if (std::fabs(a) > 1e-4f && fm == FillMethod::None) {
                // Rotated about the pivot (the steering wheel turns this way).
                Vec2 pv{0.5f, 0.5f};
                if (auto* rt = n.get<RectTransform>()) pv = rt->pivot;
                float ox = px.x + px.w * pv.x, oy = px.y + px.h * pv.y, ca = std::cos(a), sa = std::sin(a);
                auto P = [&](float x, float y, float u, float v) {
                    float dx = x - ox, dy = y - oy;
                    batch->vertex(ox + dx * ca - dy * sa, oy + dx * sa + dy * ca, u, v, c);
                };
                float x0 = px.x, y0 = px.y, x1 = px.x + px.w, y1 = px.y + px.h;
                P(x0, y0, 0, 0); P(x1, y0, 1, 0); P(x1, y1, 1, 1);
                P(x0, y0, 0, 0); P(x1, y1, 1, 1); P(x0, y1, 0, 1);
            } else {
                imageGeometry(px, fm, im->fillAmount, im->fillOrigin, im->clockwise,
                              [&](float x, float y, float u, float v) { batch->vertex(x, y, u, v, c); });
            }
        }
        if (tx && tx->enabled() && fontsOk && !tx->text.empty()) {
            // Laid out at full size; a scale (a pop, a press) moves and sizes the glyphs as
            // drawn, so an animated scale neither rasterises new sizes nor lays out again.
            int size = std::max(1, int(std::lround(tx->fontSize * k)));
            Rect laid{e.laid.x * k, e.laid.y * k, e.laid.w * k, e.laid.h * k};
            if (!tx->layout_) tx->layout_ = std::make_unique<TextLayout>();
            if (!layoutCurrent(*tx->layout_, *tx, size, laid)) buildLayout(*tx->layout_, *tx, size, laid);
            syncAtlas();
            batch->setTexture(FontCache::get().glTexture, true);
            const Vec2 s = e.scaling.scale, o{e.scaling.offset.x * k, e.scaling.offset.y * k};
            if (e.scaling.identity()) {
                for (const auto& q : tx->layout_->quads) batch->quad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, q.color);
            } else {
                for (const auto& q : tx->layout_->quads)
                    batch->quad(o.x + q.x0 * s.x, o.y + q.y0 * s.y, o.x + q.x1 * s.x, o.y + q.y1 * s.y, q.u0, q.v0, q.u1, q.v1, q.color);
            }
        }
    }
    drawSelectionFrame();
    batch->end();
    drawCalls_ = batch->drawCalls();
}

UiSystem::TextFit UiSystem::measureText(const Node& n) const {
    const Element* e = elementOf(n);
    const Text* tx = n.get<Text>();
    if (!e || !tx || !tx->enabled() || tx->text.empty() || !FontCache::get().ready()) return {};
    const float k = e->canvas->scaleFactor();
    const int size = std::max(1, int(std::lround(tx->fontSize * k)));
    TextLayout l;
    buildLayout(l, *tx, size, {e->laid.x * k, e->laid.y * k, e->laid.w * k, e->laid.h * k});
    TextFit f;
    f.lines = int(l.lines.size());
    f.fit = l.fit;
    f.height = FontCache::get().metrics(tx->bold, size).lineHeight * float(f.lines) * l.fit / k;
    for (const auto& line : l.lines) f.width = std::max(f.width, line.width * l.fit / k);
    if (!l.quads.empty()) {
        float x0 = l.quads[0].x0, y0 = l.quads[0].y0, x1 = l.quads[0].x1, y1 = l.quads[0].y1;
        for (const auto& q : l.quads) {
            x0 = std::min(x0, q.x0);
            y0 = std::min(y0, q.y0);
            x1 = std::max(x1, q.x1);
            y1 = std::max(y1, q.y1);
        }
        f.ink = e->scaling.apply({x0 / k, y0 / k, (x1 - x0) / k, (y1 - y0) / k});
    }
    return f;
}

void UiSystem::drawSelectionFrame() {
    if (!selectionShown()) return;
    const Element* e = elementOf(*selected_);
    Batch2D* batch = RenderSystem::instance()->batch2d();
    const float k = e->canvas->scaleFactor();
    // A bright frame just outside the control, thick enough to read on any colour.
    const float t = std::max(3.0f, 6.0f * k), x0 = e->rect.x * k - t, y0 = e->rect.y * k - t;
    const float x1 = (e->rect.x + e->rect.w) * k + t, y1 = (e->rect.y + e->rect.h) * k + t;
    const Color c{1.0f, 0.85f, 0.2f, 1.0f};
    batch->setClip(0, 0, -1, -1);
    batch->setTexture(static_cast<Texture*>(nullptr));
    batch->quad(x0, y0, x1, y0 + t, 0, 0, 1, 1, c);
    batch->quad(x0, y1 - t, x1, y1, 0, 0, 1, 1, c);
    batch->quad(x0, y0 + t, x0 + t, y1 - t, 0, 0, 1, 1, c);
    batch->quad(x1 - t, y0 + t, x1, y1 - t, 0, 0, 1, 1, c);
}

}  // namespace rb
