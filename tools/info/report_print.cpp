#include "tools/info/report_print.h"

#include <cmath>
#include <string>

namespace info {
namespace {

const char* const kChannelNames[6] = {"x", "y", "z", "rx", "ry", "rz"};

std::string channel_list(const bool animated[6]) {
    std::string out;
    for (int c = 0; c < 6; ++c) {
        if (animated[c]) out += (out.empty() ? "" : " ") + std::string(kChannelNames[c]);
    }
    return out.empty() ? "-" : out;
}

std::string slot_list(const int slot[6]) {
    std::string out;
    for (int c = 0; c < 6; ++c) {
        if (slot[c] != -1)
            out += (out.empty() ? "" : " ") + std::string(kChannelNames[c]) + ":" + std::to_string(slot[c]);
    }
    return out.empty() ? "-" : out;
}

// Shortest text that reads back as the same float.
std::string real(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// JSON has no NaN or infinity; a bad file may still produce them.
std::string json_real(double v) { return std::isfinite(v) ? real(v) : "null"; }

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Names are bytes, not necessarily UTF-8: escape anything outside ASCII.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A name as the console shows it: printable ASCII, others as \xNN.
std::string text_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

void print_text(std::FILE* out, const ModelReport& r, const PoseReport* pose) {
    std::fprintf(out, "files: %zu\n", r.files.size());
    for (const FileEntry& f : r.files)
        std::fprintf(out, "  %-8s %s (%zu bytes)\n", f.role.c_str(), f.path.c_str(), f.bytes);

    std::fprintf(out, "bones: %zu\n", r.bones.size());
    for (std::size_t i = 0; i < r.bones.size(); ++i) {
        const BoneEntry& b = r.bones[i];
        std::fprintf(out, "  %2zu parent %2d  animated %-16s controllers %s\n", i, b.parent,
                     channel_list(b.animated).c_str(), slot_list(b.controller_slot).c_str());
    }

    std::fprintf(out, "controllers: %zu\n", r.controllers.size());
    for (std::size_t i = 0; i < r.controllers.size(); ++i) {
        const ControllerEntry& c = r.controllers[i];
        std::fprintf(out, "  %zu channel %d  %s  %s .. %s\n", i, c.channel, type_name(c.type).c_str(),
                     real(c.start).c_str(), real(c.end).c_str());
    }

    std::fprintf(out, "sequences: %zu (groups %d)\n", r.sequences.size(), r.group_count);
    for (std::size_t i = 0; i < r.sequences.size(); ++i) {
        const SequenceEntry& s = r.sequences[i];
        std::fprintf(out, "  %zu %s  fps %s  frames %d  length %d ms  blends %d  group %d", i,
                     text_string(s.name).c_str(), real(s.fps).c_str(), s.frames, s.length_ms, s.blend_count, s.group);
        for (int a = 0; a < 2; ++a) {
            if (s.blend_type[a] != 0) {
                std::fprintf(out, "  axis %d %s %s .. %s", a, type_name(s.blend_type[a]).c_str(),
                             real(s.blend_start[a]).c_str(), real(s.blend_end[a]).c_str());
            }
        }
        if (s.motion_flags != 0) std::fprintf(out, "  motion %d on bone %d", s.motion_flags, s.motion_bone);
        std::fprintf(out, "\n");
    }

    std::fprintf(out, "body parts: %zu (bodies %d)\n", r.body_parts.size(), r.bodies);
    for (std::size_t p = 0; p < r.body_parts.size(); ++p) {
        const BodyPartEntry& bp = r.body_parts[p];
        std::fprintf(out, "  %zu submodels %zu  divisor %d\n", p, bp.submodels.size(), bp.body_divisor);
        for (std::size_t s = 0; s < bp.submodels.size(); ++s) {
            const SubmodelEntry& sm = bp.submodels[s];
            std::fprintf(out, "    %zu vertices %d  normals %d  meshes %d  triangles %d\n", s, sm.vertices, sm.normals,
                         sm.meshes, sm.triangles);
        }
    }

    std::fprintf(out, "textures: %zu (%s)\n", r.textures.size(),
                 r.textures_in_companion ? "from the texture file" : "from the main file");
    for (std::size_t i = 0; i < r.textures.size(); ++i) {
        const TextureEntry& t = r.textures[i];
        std::fprintf(out, "  %zu %dx%d  uploaded %dx%d  flags %s\n", i, t.width, t.height, t.upload_width,
                     t.upload_height, texture_flag_name(t.flags).c_str());
    }

    std::fprintf(out, "skins: %d families of %d slots\n", r.skin_families, r.skin_slots);
    for (std::size_t f = 0; f < r.skins.size(); ++f) {
        std::fprintf(out, "  %zu:", f);
        for (int t : r.skins[f]) std::fprintf(out, " %d", t);
        std::fprintf(out, "\n");
    }

    if (pose) {
        std::fprintf(out, "pose: sequence %d %s frame %s (evaluated at %s)\n", pose->sequence,
                     text_string(pose->name).c_str(), real(pose->requested_frame).c_str(), real(pose->frame).c_str());
        for (std::size_t i = 0; i < pose->transforms.size(); ++i) {
            std::fprintf(out, "transform %zu", i);
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 4; ++col) std::fprintf(out, " %s", real(pose->transforms[i][row][col]).c_str());
            }
            std::fprintf(out, "\n");
        }
    }
}

void print_json(std::FILE* out, const ModelReport& r, const PoseReport* pose) {
    std::string j = "{\n  \"files\": [";
    for (std::size_t i = 0; i < r.files.size(); ++i) {
        const FileEntry& f = r.files[i];
        j += std::string(i ? "," : "") + "\n    {\"role\": " + json_string(f.role) +
             ", \"path\": " + json_string(f.path) + ", \"bytes\": " + std::to_string(f.bytes) + "}";
    }
    j += "\n  ],\n  \"bones\": [";
    for (std::size_t i = 0; i < r.bones.size(); ++i) {
        const BoneEntry& b = r.bones[i];
        j += std::string(i ? "," : "") + "\n    {\"parent\": " + std::to_string(b.parent) + ", \"animated\": [";
        bool first = true;
        for (int c = 0; c < 6; ++c) {
            if (!b.animated[c]) continue;
            j += std::string(first ? "" : ", ") + json_string(kChannelNames[c]);
            first = false;
        }
        j += "], \"controller_slots\": [";
        for (int c = 0; c < 6; ++c) j += std::string(c ? ", " : "") + std::to_string(b.controller_slot[c]);
        j += "]}";
    }
    j += "\n  ],\n  \"controllers\": [";
    for (std::size_t i = 0; i < r.controllers.size(); ++i) {
        const ControllerEntry& c = r.controllers[i];
        j += std::string(i ? "," : "") + "\n    {\"channel\": " + std::to_string(c.channel) +
             ", \"type\": " + std::to_string(c.type) + ", \"type_name\": " + json_string(type_name(c.type)) +
             ", \"start\": " + json_real(c.start) + ", \"end\": " + json_real(c.end) + "}";
    }
    j += "\n  ],\n  \"group_count\": " + std::to_string(r.group_count) + ",\n  \"sequences\": [";
    for (std::size_t i = 0; i < r.sequences.size(); ++i) {
        const SequenceEntry& s = r.sequences[i];
        j += std::string(i ? "," : "") + "\n    {\"name\": " + json_string(s.name) + ", \"fps\": " + json_real(s.fps) +
             ", \"frames\": " + std::to_string(s.frames) + ", \"length_ms\": " + std::to_string(s.length_ms) +
             ", \"blend_count\": " + std::to_string(s.blend_count) + ", \"blend_axes\": [";
        for (int a = 0; a < 2; ++a) {
            j += std::string(a ? ", " : "") + "{\"type\": " + std::to_string(s.blend_type[a]) +
                 ", \"start\": " + json_real(s.blend_start[a]) + ", \"end\": " + json_real(s.blend_end[a]) + "}";
        }
        j += "], \"motion_flags\": " + std::to_string(s.motion_flags) +
             ", \"motion_bone\": " + std::to_string(s.motion_bone) + ", \"group\": " + std::to_string(s.group) + "}";
    }
    j += "\n  ],\n  \"bodies\": " + std::to_string(r.bodies) + ",\n  \"body_parts\": [";
    for (std::size_t p = 0; p < r.body_parts.size(); ++p) {
        const BodyPartEntry& bp = r.body_parts[p];
        j += std::string(p ? "," : "") + "\n    {\"body_divisor\": " + std::to_string(bp.body_divisor) +
             ", \"submodels\": [";
        for (std::size_t s = 0; s < bp.submodels.size(); ++s) {
            const SubmodelEntry& sm = bp.submodels[s];
            j += std::string(s ? ", " : "") + "{\"vertices\": " + std::to_string(sm.vertices) +
                 ", \"normals\": " + std::to_string(sm.normals) + ", \"meshes\": " + std::to_string(sm.meshes) +
                 ", \"triangles\": " + std::to_string(sm.triangles) + "}";
        }
        j += "]}";
    }
    j += std::string("\n  ],\n  \"textures_in_companion\": ") + (r.textures_in_companion ? "true" : "false") +
         ",\n  \"textures\": [";
    for (std::size_t i = 0; i < r.textures.size(); ++i) {
        const TextureEntry& t = r.textures[i];
        j += std::string(i ? "," : "") + "\n    {\"width\": " + std::to_string(t.width) +
             ", \"height\": " + std::to_string(t.height) + ", \"upload_width\": " + std::to_string(t.upload_width) +
             ", \"upload_height\": " + std::to_string(t.upload_height) + ", \"flags\": " + std::to_string(t.flags) +
             ", \"flag_names\": " + json_string(texture_flag_name(t.flags)) + "}";
    }
    j += "\n  ],\n  \"skins\": {\"families\": " + std::to_string(r.skin_families) +
         ", \"slots\": " + std::to_string(r.skin_slots) + ", \"table\": [";
    for (std::size_t f = 0; f < r.skins.size(); ++f) {
        j += std::string(f ? ", " : "") + "[";
        for (std::size_t s = 0; s < r.skins[f].size(); ++s)
            j += std::string(s ? ", " : "") + std::to_string(r.skins[f][s]);
        j += "]";
    }
    j += "]}";
    if (pose) {
        j += ",\n  \"pose\": {\"sequence\": " + std::to_string(pose->sequence) +
             ", \"name\": " + json_string(pose->name) + ", \"requested_frame\": " + json_real(pose->requested_frame) +
             ", \"frame\": " + json_real(pose->frame) + ", \"transforms\": [";
        for (std::size_t i = 0; i < pose->transforms.size(); ++i) {
            j += std::string(i ? "," : "") + "\n    [";
            for (int row = 0; row < 3; ++row) {
                j += std::string(row ? ", " : "") + "[";
                for (int col = 0; col < 4; ++col) {
                    j += std::string(col ? ", " : "") + json_real(pose->transforms[i][row][col]);
                }
                j += "]";
            }
            j += "]";
        }
        j += "\n  ]}";
    }
    j += "\n}\n";
    std::fputs(j.c_str(), out);
}

}  // namespace info
