#include "tools/info/report_print.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace info {
namespace {

const char* const kChannelNames[6] = {"x", "y", "z", "rx", "ry", "rz"};

std::string channel_list(const bool animated[6]) {
    std::string out;
    for (int c = 0; c < 6; ++c) {
        if (!animated[c]) continue;
        if (!out.empty()) out += ' ';
        out += kChannelNames[c];
    }
    return out.empty() ? "-" : out;
}

std::string slot_list(const int slot[6]) {
    std::string out;
    for (int c = 0; c < 6; ++c) {
        if (slot[c] == -1) continue;
        if (!out.empty()) out += ' ';
        out.append(kChannelNames[c]).append(":").append(std::to_string(slot[c]));
    }
    return out.empty() ? "-" : out;
}

// Shortest text that reads back as the same float.
std::string real(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Names and paths are bytes, not necessarily UTF-8. Each byte becomes the
// code point of the same number (Latin-1), which the writer escapes as
// \u0080 .. \u00ff (and control bytes as \u00XX or \n and the like): a reader
// gets the bytes back by taking each code point as one byte.
std::string json_bytes(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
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
    // The names padded to the longest, so that the columns after them align.
    int name_width = 0;
    for (const BoneEntry& b : r.bones) name_width = std::max(name_width, int(text_string(b.name).size()));
    for (std::size_t i = 0; i < r.bones.size(); ++i) {
        const BoneEntry& b = r.bones[i];
        std::fprintf(out, "  %2zu %-*s  parent %2d  animated %-16s controllers %s\n", i, name_width,
                     text_string(b.name).c_str(), b.parent, channel_list(b.animated).c_str(),
                     slot_list(b.controller_slot).c_str());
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

    std::fprintf(out, "body parts: %zu (bodies %lld)\n", r.body_parts.size(), static_cast<long long>(r.bodies));
    for (std::size_t p = 0; p < r.body_parts.size(); ++p) {
        const BodyPartEntry& bp = r.body_parts[p];
        std::fprintf(out, "  %zu %s  submodels %zu  divisor %d\n", p, text_string(bp.name).c_str(), bp.submodel_count,
                     bp.body_divisor);
        for (std::size_t s = 0; s < bp.submodel_count; ++s) {
            const SubmodelEntry& sm = r.submodels[bp.first_submodel + s];
            std::fprintf(out, "    %zu %s  vertices %d  normals %d  meshes %d  triangles %d\n", s,
                         text_string(submodel_name(sm, s)).c_str(), sm.vertices, sm.normals, sm.meshes, sm.triangles);
        }
    }

    std::fprintf(out, "textures: %zu (%s)\n", r.textures.size(),
                 r.textures_in_companion ? "from the texture file" : "from the main file");
    for (std::size_t i = 0; i < r.textures.size(); ++i) {
        const TextureEntry& t = r.textures[i];
        std::fprintf(out, "  %zu %s  %dx%d  uploaded %dx%d  flags %s\n", i, text_string(t.name).c_str(), t.width,
                     t.height, t.upload_width, t.upload_height, texture_flag_name(t.flags).c_str());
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
    // Keys in the order written here; reals as float32, which every stored
    // value is, so they print in their shortest form. NaN and infinity, which
    // JSON lacks and a bad file may still hold, print as null.
    using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, float>;
    Json j = Json::object();
    Json& files = j["files"] = Json::array();
    for (const FileEntry& f : r.files) {
        files.push_back({{"role", f.role}, {"path", json_bytes(f.path)}, {"bytes", f.bytes}});
    }
    Json& bones = j["bones"] = Json::array();
    for (const BoneEntry& b : r.bones) {
        Json animated = Json::array();
        for (int c = 0; c < 6; ++c) {
            if (b.animated[c]) animated.push_back(kChannelNames[c]);
        }
        Json slots = Json::array();
        for (int c = 0; c < 6; ++c) slots.push_back(b.controller_slot[c]);
        bones.push_back(
            {{"name", json_bytes(b.name)}, {"parent", b.parent}, {"animated", animated}, {"controller_slots", slots}});
    }
    Json& controllers = j["controllers"] = Json::array();
    for (const ControllerEntry& c : r.controllers) {
        controllers.push_back({{"channel", c.channel},
                               {"type", c.type},
                               {"type_name", type_name(c.type)},
                               {"start", float(c.start)},
                               {"end", float(c.end)}});
    }
    j["group_count"] = r.group_count;
    Json& sequences = j["sequences"] = Json::array();
    for (const SequenceEntry& s : r.sequences) {
        Json axes = Json::array();
        for (int a = 0; a < 2; ++a) {
            axes.push_back({{"type", s.blend_type[a]}, {"start", float(s.blend_start[a])}, {"end", float(s.blend_end[a])}});
        }
        sequences.push_back({{"name", json_bytes(s.name)},
                             {"fps", float(s.fps)},
                             {"frames", s.frames},
                             {"length_ms", s.length_ms},
                             {"blend_count", s.blend_count},
                             {"blend_axes", axes},
                             {"motion_flags", s.motion_flags},
                             {"motion_bone", s.motion_bone},
                             {"group", s.group}});
    }
    j["bodies"] = r.bodies;
    // The body parts go out one at a time between the members before and
    // after them: their text, one object per submodel per part, can be far
    // larger than the file when parts share submodels, and a tree of it all
    // would take many times that in memory.
    std::string text = j.dump(2, ' ', true);
    text.resize(text.size() - 2);  // the closing "\n}"
    std::fputs(text.c_str(), out);
    std::fputs(",\n  \"body_parts\": [", out);
    for (std::size_t p = 0; p < r.body_parts.size(); ++p) {
        const BodyPartEntry& bp = r.body_parts[p];
        Json submodels = Json::array();
        for (std::size_t s = 0; s < bp.submodel_count; ++s) {
            const SubmodelEntry& sm = r.submodels[bp.first_submodel + s];
            submodels.push_back({{"name", json_bytes(submodel_name(sm, s))},
                                 {"vertices", sm.vertices},
                                 {"normals", sm.normals},
                                 {"meshes", sm.meshes},
                                 {"triangles", sm.triangles}});
        }
        const Json part = {{"name", json_bytes(bp.name)}, {"body_divisor", bp.body_divisor}, {"submodels", submodels}};
        // At the depth of an element of the array: each line 4 spaces in,
        // which no string of a part can upset (the writer escapes every
        // control byte in a name, so none holds a line break).
        std::string lines = p == 0 ? "\n    " : ",\n    ";
        for (const char c : part.dump(2, ' ', true)) {
            lines += c;
            if (c == '\n') lines += "    ";
        }
        std::fputs(lines.c_str(), out);
    }
    std::fputs(r.body_parts.empty() ? "]" : "\n  ]", out);
    j = Json::object();
    j["textures_in_companion"] = r.textures_in_companion;
    Json& textures = j["textures"] = Json::array();
    for (const TextureEntry& t : r.textures) {
        textures.push_back({{"name", json_bytes(t.name)},
                            {"width", t.width},
                            {"height", t.height},
                            {"upload_width", t.upload_width},
                            {"upload_height", t.upload_height},
                            {"flags", t.flags},
                            {"flag_names", texture_flag_name(t.flags)}});
    }
    j["skins"] = {{"families", r.skin_families}, {"slots", r.skin_slots}, {"table", r.skins}};
    if (pose) {
        Json transforms = Json::array();
        for (const Mat34& m : pose->transforms) {
            Json rows = Json::array();
            for (int row = 0; row < 3; ++row) rows.push_back({m[row][0], m[row][1], m[row][2], m[row][3]});
            transforms.push_back(rows);
        }
        j["pose"] = {{"sequence", pose->sequence},
                     {"name", json_bytes(pose->name)},
                     {"requested_frame", float(pose->requested_frame)},
                     {"frame", pose->frame},
                     {"transforms", transforms}};
    }
    text = j.dump(2, ' ', true);
    text[0] = ',';  // the opening "{" of the members after the body parts
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}

}  // namespace info
