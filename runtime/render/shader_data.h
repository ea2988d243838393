#pragma once
// Shader programs. Three built in (standard lit, sky, unlit); full-screen effects are
// loaded from content/shaders/*.json: {"fragment": "shaders/x.frag", "properties": {...}}.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/render.h"

namespace rb {

enum class ShaderKind : std::uint8_t { Standard, Sky, Unlit, Effect };

class ShaderImpl : public Shader {
public:
    ShaderKind kind = ShaderKind::Standard;
    std::string name;
    std::string fragmentFile;                         // effects only
    std::string fragmentSource;                       // effects only, without #version
    std::vector<std::pair<std::string, float>> props; // declared floats and defaults
    std::vector<std::string> colorProps;

    bool hasProperty(std::string_view n) const override;
    float defaultValue(std::string_view n) const override;
    const std::string& shaderName() const override { return name; }

    // GPU side.
    std::uint32_t program = 0;
    bool compileFailed = false;
};

// "standard", "sky" or "unlit"; null for any other name.
ShaderImpl* builtinShader(std::string_view name);

std::unique_ptr<Asset> loadShaderFile(const std::string& fullPath, const std::string& relPath, std::string& error);
std::unique_ptr<Asset> loadMaterialFile(const std::string& fullPath, const std::string& relPath, std::string& error);

}  // namespace rb
