// The names a model's records hold, as the tools show them: bones,
// sequences, body parts, submodels and textures each name themselves in the
// first bytes of their record.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// A record's name, or `fallback` ("bone 3", "texture 0") when the record's
// name is empty, so that every exported or listed thing can be told apart.
inline std::string name_or(std::string_view name, std::string fallback) {
    return name.empty() ? fallback : std::string(name);
}

// Bytes as UTF-8: each maximal run of bytes that is not well-formed UTF-8
// becomes one U+FFFD, the substitution Unicode recommends (and the one
// browsers and glTF readers make when they decode).
std::string utf8_text(std::string_view bytes);

}  // namespace tools
