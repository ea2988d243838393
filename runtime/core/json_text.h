#pragma once
// Reading content files and their JSON, shared by every loader so each reports problems alike.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace rb {

struct LoadError;

// Reads a whole file as bytes; false when it cannot be opened.
bool readTextFile(const std::string& path, std::string& out);

// A content-relative path as a file inside contentDir: relative and, once normalised,
// neither empty nor leaving the folder. False with a message naming the path otherwise,
// so no file outside the content folder is ever opened for a scene's reference.
bool contentFilePath(const std::string& contentDir, const std::string& relPath, std::string& full, std::string& error);

// "malformed JSON at line L, column C: ..." for a parse error at byte offset in text.
std::string malformedJsonMessage(const std::string& text, std::size_t byte, const std::string& what);
// One key as a JSON pointer segment ("/" and "~" escaped).
std::string escapePointer(const std::string& key);

// Parses text (json or ordered_json); on failure message says where it broke.
template <class Json>
bool parseJson(const std::string& text, Json& out, std::string& message) {
    try {
        out = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        message = malformedJsonMessage(text, e.byte, e.what());
        return false;
    }
    return true;
}

// A settings file's text as one JSON object; false with the error (file, "", message) when
// it is malformed or not an object.
bool parseJsonObject(const std::string& text, const std::string& file, nlohmann::json& out,
                     std::vector<LoadError>& errors);

// "an integer", "a text", "a list"... for "expected X, found Y" messages.
template <class Json>
std::string describeJson(const Json& v) {
    using t = nlohmann::json::value_t;
    switch (v.type()) {
        case t::null: return "null";
        case t::boolean: return "a boolean";
        case t::number_integer:
        case t::number_unsigned: return "an integer";
        case t::number_float: return "a number";
        case t::string: return "a text";
        case t::array: return "a list";
        case t::object: return "an object";
        default: return "an unexpected value";
    }
}

}  // namespace rb
