#pragma once
// Text with colour tags: "<color=green>3</color>", "<color=#rrggbb>" or "#rrggbbaa";
// <b> and <i> are accepted and ignored. An unknown or broken tag stays as text.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace rb {

struct RichChar {
    char32_t cp;
    Color color;
};

// Appends the visible characters of s (UTF-8) to out, each with its colour.
void parseRichText(std::string_view s, Color base, bool rich, std::vector<RichChar>& out);
// Named colours as in CSS (green is #008000); false for an unknown name.
bool colorByName(std::string_view name, Color& out);
// The visible text of s, for tests and probes.
std::string plainText(std::string_view s);

}  // namespace rb
