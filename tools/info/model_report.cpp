#include "tools/info/model_report.h"

#include <cstdio>
#include <cstdlib>

#include "model/model_rules.h"
#include "model/texture_upload.h"
#include "pose/pose.h"
#include "tools/common/viewer_setup.h"

namespace info {
namespace {

using mdl::FileBuffer;

// True when `count` records of `size` bytes at `offset` lie inside the file.
// Computed in 64 bits so a huge count cannot wrap into a passing bound. The
// loader has validated what the viewer reads; the tool still checks each
// array it walks, so a report never reads outside a buffer.
bool fits(const FileBuffer& b, std::int64_t offset, std::int64_t count, std::int64_t size) {
    if (offset < 0 || count < 0) return false;
    return offset + count * size <= static_cast<std::int64_t>(b.size);
}

int clamp_count(std::int32_t n) { return n < 0 ? 0 : n; }

// Start of sequence `s`'s animation data, or null when it lies outside its buffer.
const std::uint8_t* anim_start(const ModelInstance& m, const mdl::SequenceRecord& s, std::int64_t bytes) {
    const mdl::ModelHeader h = m.main_header();
    const int g = s.group();
    if (g < 0 || g >= mdl::kMaxGroups) return nullptr;
    // Main-file sequences read group record 0, whatever group_count says.
    if (g == 0 && !fits(m.header, h.group_offset(), 1, mdl::GroupRecord::kSize)) return nullptr;
    const FileBuffer& buf = g == 0 ? m.header : m.group_data[g];
    const std::int64_t at = mdl::sequence_anim_start(m.header.data(), s);
    return fits(buf, at, 1, bytes) ? buf.data() + at : nullptr;
}

int count_triangles(const FileBuffer& b, std::int64_t at) {
    int triangles = 0;
    while (fits(b, at, 1, mdl::kCommandEntrySize)) {
        int n = std::abs(mdl::load_i16(b.data() + at));
        if (n == 0) break;
        if (n >= 3) triangles += n - 2;
        at += mdl::kCommandEntrySize + std::int64_t(n) * mdl::kCommandGroupSize;
    }
    return triangles;
}

}  // namespace

std::string type_name(std::int32_t type) {
    static const struct {
        std::int32_t bit;
        const char* name;
    } kBits[] = {{mdl::CTL_MOVE_X, "move_x"}, {mdl::CTL_MOVE_Y, "move_y"}, {mdl::CTL_MOVE_Z, "move_z"},
                 {mdl::CTL_TURN_X, "turn_x"}, {mdl::CTL_TURN_Y, "turn_y"}, {mdl::CTL_TURN_Z, "turn_z"},
                 {mdl::CTL_WRAP, "wrap"}};
    std::string out;
    std::int32_t rest = type;
    for (const auto& b : kBits) {
        if (type & b.bit) {
            out += (out.empty() ? "" : "|") + std::string(b.name);
            rest &= ~b.bit;
        }
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        out += (out.empty() ? "" : "|") + std::string(hex);
    }
    return out.empty() ? "none" : out;
}

std::string texture_flag_name(std::int32_t flags) {
    std::string out;
    if (flags & mdl::TEX_FLAT) out = "flat";
    if (flags & mdl::TEX_CHROME) out += out.empty() ? "chrome" : "|chrome";
    return out.empty() ? "none" : out;
}

ModelReport describe_model(ModelInstance& m, const std::string& path) {
    ModelReport r;
    const mdl::ModelHeader h = m.main_header();
    r.files.push_back({"main", path, m.header.size});
    if (m.texture_source == &m.texture_file) {
        r.textures_in_companion = true;
        r.files.push_back({"textures", mdl::texture_file_name(path), m.texture_file.size});
    }
    r.group_count = h.group_count();
    for (int g = 1; g < r.group_count && g < mdl::kMaxGroups; ++g) {
        r.files.push_back({"group " + std::to_string(g), mdl::group_file_name(path, g), m.group_data[g].size});
    }

    const int bone_count = clamp_count(h.bone_count());
    if (fits(m.header, h.bone_offset(), bone_count, mdl::BoneRecord::kSize)) {
        for (int i = 0; i < bone_count; ++i) {
            mdl::BoneRecord b = m.bone_record(i);
            BoneEntry e;
            e.parent = b.parent();
            for (int c = 0; c < 6; ++c) e.controller_slot[c] = b.controller_slot(c);
            r.bones.push_back(e);
        }
    }

    const int controller_count = clamp_count(h.controller_count());
    if (fits(m.header, h.controller_offset(), controller_count, mdl::ControllerRecord::kSize)) {
        for (int i = 0; i < controller_count; ++i) {
            mdl::ControllerRecord c = m.controller_record(i);
            r.controllers.push_back({c.type(), c.start(), c.end(), c.channel()});
        }
    }

    const int sequence_count = clamp_count(h.sequence_count());
    if (fits(m.header, h.sequence_offset(), sequence_count, mdl::SequenceRecord::kSize)) {
        for (int i = 0; i < sequence_count; ++i) {
            mdl::SequenceRecord s = m.sequence_record(i);
            SequenceEntry e;
            e.name = tools::sequence_name_at(m, i);
            e.fps = s.fps();
            e.frames = s.frame_count();
            e.length_ms = tools::sequence_length_ms_at(m, i);
            e.blend_count = s.blend_count();
            for (int a = 0; a < 2; ++a) {
                e.blend_type[a] = s.blend_type(a);
                e.blend_start[a] = s.blend_start(a);
                e.blend_end[a] = s.blend_end(a);
            }
            e.motion_flags = s.motion_flags();
            e.motion_bone = s.motion_bone();
            e.group = s.group();
            r.sequences.push_back(e);

            // Channels with data in any of the sequence's stored animations.
            const int blends = e.blend_count == 4 ? 4 : e.blend_count > 1 ? 2 : 1;
            const std::int64_t bytes = std::int64_t(blends) * bone_count * mdl::AnimChannels::kSize;
            const std::uint8_t* data = anim_start(m, s, bytes);
            if (!data || r.bones.size() != static_cast<std::size_t>(bone_count)) continue;
            for (int a = 0; a < blends; ++a) {
                for (int b = 0; b < bone_count; ++b) {
                    mdl::AnimChannels ch{data + (std::int64_t(a) * bone_count + b) * mdl::AnimChannels::kSize};
                    for (int c = 0; c < 6; ++c) {
                        if (ch.channel_offset(c) != 0) r.bones[static_cast<std::size_t>(b)].animated[c] = true;
                    }
                }
            }
        }
    }

    const int part_count = clamp_count(h.body_part_count());
    if (fits(m.header, h.body_part_offset(), part_count, mdl::BodyPartRecord::kSize)) {
        for (int p = 0; p < part_count; ++p) {
            mdl::BodyPartRecord bp{m.header.data() + h.body_part_offset() +
                                   std::int64_t(p) * mdl::BodyPartRecord::kSize};
            BodyPartEntry e;
            e.body_divisor = bp.body_divisor();
            const int subs = clamp_count(bp.submodel_count());
            if (fits(m.header, bp.submodel_offset(), subs, mdl::SubmodelRecord::kSize)) {
                for (int s = 0; s < subs; ++s) {
                    mdl::SubmodelRecord sm{m.header.data() + bp.submodel_offset() +
                                           std::int64_t(s) * mdl::SubmodelRecord::kSize};
                    SubmodelEntry se;
                    se.vertices = sm.vertex_count();
                    se.meshes = sm.mesh_count();
                    const int meshes = clamp_count(sm.mesh_count());
                    if (fits(m.header, sm.mesh_offset(), meshes, mdl::MeshRecord::kSize)) {
                        for (int k = 0; k < meshes; ++k) {
                            mdl::MeshRecord mesh{m.header.data() + sm.mesh_offset() +
                                                 std::int64_t(k) * mdl::MeshRecord::kSize};
                            se.normals += mesh.normal_count();
                            se.triangles += count_triangles(m.header, mesh.command_offset());
                        }
                    }
                    e.submodels.push_back(se);
                }
            }
            r.body_parts.push_back(std::move(e));
        }
    }

    if (!r.body_parts.empty()) r.bodies = mdl::body_count(m.header.data());

    const FileBuffer& t = *m.texture_source;
    const mdl::ModelHeader th = m.texture_header();
    const int texture_count = clamp_count(th.texture_count());
    if (th.texture_offset() != 0 && fits(t, th.texture_offset(), texture_count, mdl::TextureRecord::kSize)) {
        for (int i = 0; i < texture_count; ++i) {
            mdl::TextureRecord tex{t.data() + th.texture_offset() + std::int64_t(i) * mdl::TextureRecord::kSize};
            r.textures.push_back(
                {tex.width(), tex.height(), mdl::texture_output_size(tex.width()),
                 mdl::texture_output_size(tex.height()), tex.flags()});
        }
    }
    r.skin_families = clamp_count(th.skin_family_count());
    r.skin_slots = clamp_count(th.skin_slot_count());
    if (fits(t, th.skin_offset(), std::int64_t(r.skin_families) * r.skin_slots, mdl::kSkinEntrySize)) {
        for (int f = 0; f < r.skin_families; ++f) {
            std::vector<int> row;
            for (int s = 0; s < r.skin_slots; ++s) {
                row.push_back(mdl::load_i16(t.data() + th.skin_offset() +
                                            (std::int64_t(f) * r.skin_slots + s) * mdl::kSkinEntrySize));
            }
            r.skins.push_back(std::move(row));
        }
    }
    return r;
}

PoseReport pose_at(ModelInstance& m, int sequence, double frame) {
    m.apply_start_settings();
    m.select_sequence(sequence);
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
    PoseReport p;
    p.sequence = m.current_sequence();
    p.name = m.sequence_name();
    p.requested_frame = frame;
    p.frame = tools::playback_frame(frame, m.sequence_record(p.sequence).frame_count());
    m.frame = p.frame;
    m.compute_pose();
    const int bones = m.main_header().bone_count();
    for (int i = 0; i < bones && i < mdl::kMaxBones; ++i) p.transforms.push_back(m.pose.bone_transform[i]);
    return p;
}

}  // namespace info
