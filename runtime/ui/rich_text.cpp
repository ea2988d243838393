/*
 * Turns tagged UTF-8 text into a flat list of code points, each carrying its final colour, so
 * later stages need not know about tags. parseRichText() walks the bytes once: a recognised tag
 * only changes the current colour, and anything else is decoded and appended. Colour values go
 * through colorByName(), which takes hex or a name, and plainText() runs the same parser and
 * encodes the result back to UTF-8.
 */
#include "runtime/ui/rich_text.h"

#include <array>
#include <cctype>

namespace rb {

namespace {
struct NamedColor {
    const char* name;
    unsigned rgb;
};
const NamedColor kNames[] = {
    {"aqua", 0x00ffff},   {"black", 0x000000},  {"blue", 0x0000ff},   {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x00008b}, {"fuchsia", 0xff00ff}, {"gray", 0x808080},
    {"green", 0x008000},  {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080}, {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},   {"white", 0xffffff},  {"yellow", 0xffff00},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts #rrggbb and #rrggbbaa; alpha stays 1 in the short form. In "#ff8000" the middle pair is
// 128, giving about 0.502. out is written only once all digits have proved valid.
bool parseHex(std::string_view s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t k = 0; 1 + 2 * k < s.size(); ++k) {
        int hi = hexDigit(s[1 + 2 * k]), lo = hexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = float(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Decodes one UTF-8 sequence at s[i]; invalid bytes read as U+FFFD.
char32_t decode(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow; 0x80 to 0xbf cannot start a
    // sequence.
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    if (extra < 0) return 0xfffd;
    // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2, the mask 0x0f leaves 2,
    // and two steps of six bits give U+20AC.
    char32_t cp = c & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded afresh: E2 41 yields U+FFFD, then
        // "A".
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    return cp;
}
}  // namespace

// Names match in either case and get alpha 1; a leading # is tried as hex only. On false, out is
// unchanged.
bool colorByName(std::string_view name, Color& out) {
    if (!name.empty() && name[0] == '#') return parseHex(name, out);
    for (auto& n : kNames)
        if (equalsNoCase(name, n.name)) {
            out = {float((n.rgb >> 16) & 255) / 255.0f, float((n.rgb >> 8) & 255) / 255.0f, float(n.rgb & 255) / 255.0f, 1};
            return true;
        }
    return false;
}

void parseRichText(std::string_view s, Color base, bool rich, std::vector<RichChar>& out) {
    // Colours to return to at each closing tag. With 16 open, a further opening tag stays as text.
    std::array<Color, 16> stack;
    std::size_t depth = 0;
    Color cur = base;
    std::size_t i = 0;
    while (i < s.size()) {
        if (rich && s[i] == '<') {
            std::size_t close = s.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                bool handled = true;
                if (tag.size() > 6 && equalsNoCase(tag.substr(0, 6), "color=")) {
                    std::string_view v = tag.substr(6);
                    // Quotes are dropped only as a matching pair; a lone one stays and makes the
                    // colour lookup fail.
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
                    Color c;
                    if (colorByName(v, c) && depth < stack.size()) {
                        stack[depth++] = cur;
                        cur = c;
                    } else {
                        handled = false;
                    }
                } else if (equalsNoCase(tag, "/color")) {
                    // A closing tag with nothing open is shown as text.
                    if (depth > 0) cur = stack[--depth];
                    else handled = false;
                } else if (equalsNoCase(tag, "b") || equalsNoCase(tag, "/b") || equalsNoCase(tag, "i") || equalsNoCase(tag, "/i")) {
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a rejected tag only the "<" is taken here, and scanning goes on right after it. In
        // "<<b>x" the first "<" is printed, then "<b>" is still recognised.
        char32_t cp = decode(s, i);
        out.push_back({cp, cur});
    }
}

std::string plainText(std::string_view s) {
    std::vector<RichChar> chars;
    parseRichText(s, Color::white(), true, chars);
    std::string out;
    for (auto& c : chars) {
        char32_t cp = c.cp;
        // The reverse of decode(), one to four bytes by size. Input bytes that were invalid come
        // out as an encoded U+FFFD.
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xc0 | (cp >> 6)); out += char(0x80 | (cp & 0x3f)); }
        else if (cp < 0x10000) { out += char(0xe0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3f)); out += char(0x80 | (cp & 0x3f)); }
        else { out += char(0xf0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3f)); out += char(0x80 | ((cp >> 6) & 0x3f)); out += char(0x80 | (cp & 0x3f)); }
    }
    return out;
}

}  // namespace rb
