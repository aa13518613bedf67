#include "tools/info/model_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/model_rules.h"
#include "model/command_summary.h"
#include "model/texture_upload.h"
#include "pose/pose.h"
#include "tools/common/record_names.h"
#include "tools/common/viewer_setup.h"

namespace info {
namespace {

using mdl::FileBuffer;

// The report reads a loaded model: validation has proved every count and
// array it walks (counts not negative, arrays inside their files, group
// indices below group_count), so nothing here checks them again. The one
// array validation leaves alone is the skin table of a model without meshes,
// which drawing never reads; that one is bounded where it is read.

struct RecordArray {
    std::int64_t first = 0, count = 0;  // offset of the first record, and how many
};

// One table of the records that `arrays` of records `size` bytes apart name,
// each record once, so arrays that overlap share what they hold: the arrays
// whose offsets fall in one class modulo `size` are taken by start, and those
// that overlap or touch share one run of the table, in file order. Returns
// the records' offsets; slot[i] is where array i starts in the table, and its
// records are the count that follow.
std::vector<std::int64_t> shared_table(const std::vector<RecordArray>& arrays, std::int64_t size,
                                       std::vector<std::size_t>& slot) {
    std::vector<std::size_t> order(arrays.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const std::int64_t a = arrays[x].first, c = arrays[y].first;
        return a % size != c % size ? a % size < c % size : a < c;
    });
    std::vector<std::int64_t> table;
    slot.assign(arrays.size(), 0);
    std::int64_t run_first = -1, run_end = -1;  // the run's records: [run_first, run_end)
    std::size_t run_slot = 0;                   // where run_first is in the table
    for (std::size_t i : order) {
        const RecordArray& a = arrays[i];
        if (run_first < 0 || a.first % size != run_first % size || a.first > run_end) {
            run_first = run_end = a.first;
            run_slot = table.size();
        }
        for (const std::int64_t end = a.first + a.count * size; run_end < end; run_end += size) table.push_back(run_end);
        slot[i] = run_slot + std::size_t((a.first - run_first) / size);
    }
    return table;
}

// Every body part, with the table of the submodels they name. Each submodel
// record is read once, and each mesh record and command strip once, however
// many parts and submodels name them. A submodel's normals and triangles are
// the difference of running totals over the mesh table; the 32-bit totals
// wrap as an int sum of the meshes' counts would.
void body_parts(const FileBuffer& b, const mdl::ModelHeader& h, ModelReport& r) {
    const int part_count = h.body_part_count();
    std::vector<RecordArray> part_arrays;
    for (int p = 0; p < part_count; ++p) {
        const mdl::BodyPartRecord bp{b.data() + h.body_part_offset() + std::int64_t(p) * mdl::BodyPartRecord::kSize};
        const int n = bp.submodel_count();
        r.body_parts.push_back(
            {tools::name_or(mdl::record_name(bp), "part " + std::to_string(p)), bp.body_divisor(), 0, std::size_t(n)});
        part_arrays.push_back({bp.submodel_offset(), n});
    }
    std::vector<std::size_t> part_slot;
    const std::vector<std::int64_t> submodels = shared_table(part_arrays, mdl::SubmodelRecord::kSize, part_slot);
    for (std::size_t p = 0; p < r.body_parts.size(); ++p) r.body_parts[p].first_submodel = part_slot[p];

    std::vector<RecordArray> mesh_arrays;  // one per submodel
    for (std::size_t i = 0; i < submodels.size(); ++i) {
        ++r.work.submodels_read;
        const mdl::SubmodelRecord sm{b.data() + submodels[i]};
        SubmodelEntry e;
        e.name = mdl::record_name(sm);
        e.vertices = sm.vertex_count();
        e.meshes = sm.mesh_count();
        r.submodels.push_back(e);
        mesh_arrays.push_back({sm.mesh_offset(), sm.mesh_count()});
    }
    std::vector<std::size_t> mesh_slot;
    const std::vector<std::int64_t> meshes = shared_table(mesh_arrays, mdl::MeshRecord::kSize, mesh_slot);
    std::vector<std::int64_t> normals_before{0}, streams;  // running totals over the mesh table
    for (const std::int64_t at : meshes) {
        ++r.work.meshes_read;
        const mdl::MeshRecord mesh{b.data() + at};
        normals_before.push_back(normals_before.back() + mesh.normal_count());
        streams.push_back(mesh.command_offset());
    }
    // Triangles from the summary that validation takes of the same streams.
    const std::vector<mdl::CommandSummary> summaries = mdl::summarize_commands(b, streams, &r.work.command_reads);
    std::vector<std::int64_t> triangles_before{0};
    for (const mdl::CommandSummary& c : summaries) triangles_before.push_back(triangles_before.back() + c.triangles);
    for (std::size_t k = 0; k < mesh_arrays.size(); ++k) {
        SubmodelEntry& e = r.submodels[k];
        const std::size_t first = mesh_slot[k], last = first + std::size_t(mesh_arrays[k].count);
        e.normals = static_cast<std::int32_t>(normals_before[last] - normals_before[first]);
        e.triangles = static_cast<std::int32_t>(triangles_before[last] - triangles_before[first]);
    }
}

}  // namespace

std::string submodel_name(const SubmodelEntry& s, std::size_t index) {
    return tools::name_or(s.name, "submodel " + std::to_string(index));
}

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
            if (!out.empty()) out += '|';
            out += b.name;
            rest &= ~b.bit;
        }
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        if (!out.empty()) out += '|';
        out += hex;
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

    const int bone_count = h.bone_count();
    for (int i = 0; i < bone_count; ++i) {
        mdl::BoneRecord b = m.bone_record(i);
        BoneEntry e;
        e.name = tools::name_or(mdl::record_name(b), "bone " + std::to_string(i));
        e.parent = b.parent();
        for (int c = 0; c < 6; ++c) e.controller_slot[c] = b.controller_slot(c);
        r.bones.push_back(e);
    }

    for (int i = 0; i < h.controller_count(); ++i) {
        mdl::ControllerRecord c = m.controller_record(i);
        r.controllers.push_back({c.type(), c.start(), c.end(), c.channel()});
    }

    for (int i = 0; i < h.sequence_count(); ++i) {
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
        const std::uint8_t* data = anim_base(m, s);
        const int animations = mdl::sequence_animation_count(s);
        for (int a = 0; a < animations; ++a) {
            for (int b = 0; b < bone_count; ++b) {
                mdl::AnimChannels ch{data + (std::int64_t(a) * bone_count + b) * mdl::AnimChannels::kSize};
                for (int c = 0; c < 6; ++c) {
                    if (ch.channel_offset(c) != 0) r.bones[static_cast<std::size_t>(b)].animated[c] = true;
                }
            }
        }
    }

    body_parts(m.header, h, r);

    if (!r.body_parts.empty()) r.bodies = mdl::body_count(m.header.data());

    const FileBuffer& t = *m.texture_source;
    const mdl::ModelHeader th = m.texture_header();
    if (th.texture_offset() != 0) {
        for (int i = 0; i < th.texture_count(); ++i) {
            mdl::TextureRecord tex{t.data() + th.texture_offset() + std::int64_t(i) * mdl::TextureRecord::kSize};
            r.textures.push_back({tools::name_or(mdl::record_name(tex), "texture " + std::to_string(i)), tex.width(),
                                  tex.height(), mdl::texture_output_size(tex.width()),
                                  mdl::texture_output_size(tex.height()), tex.flags()});
        }
    }
    r.skin_families = th.skin_family_count();
    r.skin_slots = th.skin_slot_count();
    if (mdl::lies_inside(t, th.skin_offset(), std::int64_t(r.skin_families) * r.skin_slots, mdl::kSkinEntrySize)) {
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
    p.frame = playback_frame(frame, m.sequence_record(p.sequence).frame_count());
    m.frame = p.frame;
    m.compute_pose();
    const int bones = m.main_header().bone_count();
    for (int i = 0; i < bones && i < mdl::kMaxBones; ++i) p.transforms.push_back(m.pose.bone_transform[i]);
    return p;
}

}  // namespace info
