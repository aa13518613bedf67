#include "model/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/model_format.h"
#include "model/model_rules.h"
#include "model/stream_walk.h"

namespace mdl {

namespace {

using std::int64_t;
using std::to_string;

// True when `count` records of `size` bytes at `offset` lie inside the file.
// 64-bit, so neither the product nor the sum can wrap.
bool inside(const FileBuffer& f, int64_t offset, int64_t count, int64_t size) {
    if (count < 0 || offset < 0) return false;
    if (count == 0) return true;
    // Every record is at least a byte: a count beyond the file cannot fit,
    // and stopping here keeps the product small.
    if (count > static_cast<int64_t>(f.size)) return false;
    return offset + count * size <= static_cast<int64_t>(f.size);
}

std::string past_end(const std::string& what, int64_t offset, int64_t count, int64_t size, const FileBuffer& f) {
    return what + " (" + to_string(count) + " x " + to_string(size) + " bytes at offset " + to_string(offset) +
           ") does not lie inside the file of " + to_string(f.size) + " bytes";
}

// "7 is not below bone_count 3" or "-1 is negative".
std::string not_an_index(int64_t value, const char* count_name, int64_t count) {
    if (value < 0) return to_string(value) + " is negative";
    return to_string(value) + " is not below " + count_name + " " + to_string(count);
}

}  // namespace

std::string check_header_size(const FileBuffer& f) {
    if (f.size < ModelHeader::kSize) {
        return "the file is " + to_string(f.size) + " bytes long, too small for the " + to_string(ModelHeader::kSize) +
               "-byte header";
    }
    return {};
}

std::string check_uploaded_textures(const FileBuffer& f) {
    ModelHeader h{f.data()};
    const int64_t count = h.texture_count(), offset = h.texture_offset();
    if (count < 0) return "texture_count " + to_string(count) + " is negative";
    if (offset == 0 || count == 0) return {};
    if (!inside(f, offset, count, TextureRecord::kSize)) {
        return past_end("the texture array", offset, count, TextureRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        TextureRecord t{f.data() + offset + i * TextureRecord::kSize};
        const std::string name = "texture " + to_string(i);
        if (t.width() <= 0) return name + ": width " + to_string(t.width()) + " is not above 0";
        if (t.height() <= 0) return name + ": height " + to_string(t.height()) + " is not above 0";
        const int64_t bytes = int64_t(t.width()) * t.height() + int64_t(TextureRecord::kPaletteSize);
        if (!inside(f, t.pixel_offset(), 1, bytes)) {
            return name + ": pixels and palette (" + to_string(bytes) + " bytes at offset " +
                   to_string(t.pixel_offset()) + ") do not lie inside the file of " + to_string(f.size) + " bytes";
        }
    }
    return {};
}

namespace {

std::string check_bones(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.bone_count();
    if (count < 0 || count > kMaxBones) {
        return "bone_count " + to_string(count) + " is not 0 to " + to_string(kMaxBones);
    }
    if (!inside(f, h.bone_offset(), count, BoneRecord::kSize)) {
        return past_end("the bone array", h.bone_offset(), count, BoneRecord::kSize, f);
    }
    const std::int32_t controllers = h.controller_count();
    for (int64_t i = 0; i < count; ++i) {
        BoneRecord b{f.data() + h.bone_offset() + i * BoneRecord::kSize};
        const std::string name = "bone " + to_string(i);
        if (b.parent() != -1 && (b.parent() < 0 || b.parent() >= i)) {
            return name + ": parent " + to_string(b.parent()) + " is not -1 or an earlier bone";
        }
        for (int c = 0; c < kChannelCount; ++c) {
            const std::int32_t slot = b.controller_slot(c);
            if (slot != -1 && (slot < 0 || slot >= controllers)) {
                return name + ": controller_slot of channel " + to_string(c) + " is " + to_string(slot) +
                       ", not -1 or a controller index below controller_count " + to_string(controllers);
            }
        }
    }
    return {};
}

std::string check_controllers(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.controller_count();
    if (count < 0 || count > kMaxControllers) {
        return "controller_count " + to_string(count) + " is not 0 to " + to_string(kMaxControllers);
    }
    if (!inside(f, h.controller_offset(), count, ControllerRecord::kSize)) {
        return past_end("the controller array", h.controller_offset(), count, ControllerRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        ControllerRecord c{f.data() + h.controller_offset() + i * ControllerRecord::kSize};
        // The channel indexes the four controller settings and the auxiliary one.
        if (c.channel() < 0 || c.channel() > 4) {
            return "controller " + to_string(i) + ": channel " + to_string(c.channel()) + " is not 0 to 4";
        }
    }
    return {};
}

std::string sequence_label(int64_t i, const SequenceRecord& s) {
    return "sequence " + to_string(i) + " '" + std::string(sequence_name(s)) + "'";
}

std::string check_sequences(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.sequence_count();
    if (count <= 0) return "a model with no sequences (sequence_count " + to_string(count) + ")";
    if (!inside(f, h.sequence_offset(), count, SequenceRecord::kSize)) {
        return past_end("the sequence array", h.sequence_offset(), count, SequenceRecord::kSize, f);
    }
    const int64_t groups = h.group_count();
    if (groups < 0 || groups > kMaxGroups) {
        return "group_count " + to_string(groups) + " is not 0 to " + to_string(kMaxGroups);
    }
    // Group record 0 is read for every sequence of the main file, also when
    // group_count is 0 (such a file reads no group file but still finds its
    // animation data through record 0).
    const int64_t group_records = groups > 0 ? groups : 1;
    if (!inside(f, h.group_offset(), group_records, GroupRecord::kSize)) {
        return past_end("the group array", h.group_offset(), group_records, GroupRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        SequenceRecord s{f.data() + h.sequence_offset() + i * SequenceRecord::kSize};
        if (!std::isfinite(s.fps())) return sequence_label(i, s) + ": fps is not a finite number";
        if ((s.motion_flags() & (MOTION_X | MOTION_Y | MOTION_Z)) != 0 &&
            (s.motion_bone() < 0 || s.motion_bone() >= h.bone_count())) {
            return sequence_label(i, s) + ": motion_bone " +
                   not_an_index(s.motion_bone(), "bone_count", h.bone_count());
        }
        if (s.group() != 0 && (s.group() < 0 || s.group() >= groups)) {
            return sequence_label(i, s) + ": group " + not_an_index(s.group(), "group_count", groups);
        }
    }
    return {};
}

std::string check_bone_indices(const FileBuffer& f, int64_t offset, int64_t count, std::int32_t bones,
                               const std::string& where, const char* what) {
    for (int64_t i = 0; i < count; ++i) {
        const std::uint8_t b = f.data()[offset + i];
        if (b >= bones) {
            return where + ": " + what + " " + to_string(i) + " has bone " + to_string(b) + ", not below bone_count " +
                   to_string(bones);
        }
    }
    return {};
}

std::string check_submodel(const FileBuffer& f, const ModelHeader& h, const SubmodelRecord& sm,
                           const std::string& where, CommandWalker& commands) {
    const int64_t meshes = sm.mesh_count(), vertices = sm.vertex_count();
    if (meshes < 0) return where + ": mesh_count " + to_string(meshes) + " is negative";
    if (!inside(f, sm.mesh_offset(), meshes, MeshRecord::kSize)) {
        return where + ": " + past_end("the mesh array", sm.mesh_offset(), meshes, MeshRecord::kSize, f);
    }
    if (vertices < 0 || vertices > kMaxSubmodelVertices) {
        return where + ": vertex_count " + to_string(vertices) + " is not 0 to " + to_string(kMaxSubmodelVertices);
    }
    if (!inside(f, sm.vertex_bone_offset(), vertices, 1)) {
        return where + ": " + past_end("the vertex bone indices", sm.vertex_bone_offset(), vertices, 1, f);
    }
    if (!inside(f, sm.vertex_offset(), vertices, kVec3Size)) {
        return where + ": " + past_end("the vertices", sm.vertex_offset(), vertices, kVec3Size, f);
    }
    if (auto r = check_bone_indices(f, sm.vertex_bone_offset(), vertices, h.bone_count(), where, "vertex");
        !r.empty()) {
        return r;
    }

    int64_t normals = 0;
    for (int64_t m = 0; m < meshes; ++m) {
        MeshRecord mesh{f.data() + sm.mesh_offset() + m * MeshRecord::kSize};
        if (mesh.normal_count() < 0) {
            return where + ", mesh " + to_string(m) + ": normal_count " + to_string(mesh.normal_count()) +
                   " is negative";
        }
        normals += mesh.normal_count();
        // Checked as it grows, so a long mesh array cannot overflow the sum.
        if (normals > kMaxSubmodelNormals) {
            return where + ": the normal_count of its meshes add up to more than " + to_string(kMaxSubmodelNormals);
        }
    }
    if (!inside(f, sm.normal_bone_offset(), normals, 1)) {
        return where + ": " + past_end("the normal bone indices", sm.normal_bone_offset(), normals, 1, f);
    }
    if (!inside(f, sm.normal_offset(), normals, kVec3Size)) {
        return where + ": " + past_end("the normals", sm.normal_offset(), normals, kVec3Size, f);
    }
    if (auto r = check_bone_indices(f, sm.normal_bone_offset(), normals, h.bone_count(), where, "normal"); !r.empty()) {
        return r;
    }

    for (int64_t m = 0; m < meshes; ++m) {
        MeshRecord mesh{f.data() + sm.mesh_offset() + m * MeshRecord::kSize};
        const std::string name = where + ", mesh " + to_string(m);
        const CommandSummary c = commands.walk(mesh.command_offset());
        if (!c.ends) {
            return name + ": the command stream at offset " + to_string(mesh.command_offset()) +
                   " runs past the end of the file of " + to_string(f.size) + " bytes before its closing 0";
        }
        if (c.min_vertex < 0) {
            return name + ": vertex index " + to_string(c.min_vertex) + " in the command stream is negative";
        }
        if (c.max_vertex != INT32_MIN && c.max_vertex >= vertices) {
            return name + ": vertex index " + to_string(c.max_vertex) +
                   " in the command stream is not below its vertex count " + to_string(vertices);
        }
        if (c.min_normal < 0) {
            return name + ": normal index " + to_string(c.min_normal) + " in the command stream is negative";
        }
        if (c.max_normal != INT32_MIN && c.max_normal >= normals) {
            return name + ": normal index " + to_string(c.max_normal) +
                   " in the command stream is not below its normal count " + to_string(normals);
        }
    }
    return {};
}

std::string check_body_parts(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.body_part_count();
    if (count < 0) return "body_part_count " + to_string(count) + " is negative";
    if (!inside(f, h.body_part_offset(), count, BodyPartRecord::kSize)) {
        return past_end("the body part array", h.body_part_offset(), count, BodyPartRecord::kSize, f);
    }
    CommandWalker commands(f);
    // Parts may share submodel arrays and submodels may be copies of each
    // other; each is checked once, so sharing does not multiply the work.
    std::set<std::pair<int64_t, int64_t>> arrays_seen;
    std::set<std::vector<std::int32_t>> submodels_seen;
    for (int64_t p = 0; p < count; ++p) {
        BodyPartRecord part{f.data() + h.body_part_offset() + p * BodyPartRecord::kSize};
        const std::string name = "body part " + to_string(p);
        if (part.submodel_count() <= 0) {
            return name + ": submodel_count " + to_string(part.submodel_count()) + " is not above 0";
        }
        if (part.body_divisor() <= 0) {
            return name + ": body_divisor " + to_string(part.body_divisor()) + " is not above 0";
        }
        if (!inside(f, part.submodel_offset(), part.submodel_count(), SubmodelRecord::kSize)) {
            return name + ": " +
                   past_end("the submodel array", part.submodel_offset(), part.submodel_count(), SubmodelRecord::kSize,
                            f);
        }
        if (!arrays_seen.emplace(part.submodel_offset(), part.submodel_count()).second) continue;
        for (int64_t s = 0; s < part.submodel_count(); ++s) {
            SubmodelRecord sm{f.data() + part.submodel_offset() + s * SubmodelRecord::kSize};
            const std::vector<std::int32_t> fields = {sm.mesh_count(),         sm.mesh_offset(),
                                                      sm.vertex_count(),       sm.vertex_bone_offset(),
                                                      sm.vertex_offset(),      sm.normal_bone_offset(),
                                                      sm.normal_offset()};
            if (!submodels_seen.insert(fields).second) continue;
            std::string r = check_submodel(f, h, sm, name + ", submodel " + to_string(s), commands);
            if (!r.empty()) return r;
        }
    }
    return {};
}

// A mesh array of a checked main file, with the first submodel that names it.
struct MeshArray {
    int64_t offset, count;
    int64_t part, submodel;
};

// Each distinct mesh array once: what is checked per mesh does not depend on
// the submodel, so shared arrays are looked at once.
std::vector<MeshArray> mesh_arrays(const FileBuffer& f) {
    ModelHeader h{f.data()};
    std::vector<MeshArray> out;
    std::set<std::pair<int64_t, int64_t>> seen;
    std::set<std::pair<int64_t, int64_t>> submodel_arrays;
    for (int64_t p = 0; p < h.body_part_count(); ++p) {
        BodyPartRecord part{f.data() + h.body_part_offset() + p * BodyPartRecord::kSize};
        if (!submodel_arrays.emplace(part.submodel_offset(), part.submodel_count()).second) continue;
        for (int64_t s = 0; s < part.submodel_count(); ++s) {
            SubmodelRecord sm{f.data() + part.submodel_offset() + s * SubmodelRecord::kSize};
            if (sm.mesh_count() > 0 && seen.emplace(sm.mesh_offset(), sm.mesh_count()).second) {
                out.push_back({sm.mesh_offset(), sm.mesh_count(), p, s});
            }
        }
    }
    return out;
}

}  // namespace

std::string check_main_file(const FileBuffer& f) {
    ModelHeader h{f.data()};
    // Controllers first: bones name them by index.
    for (auto check : {check_controllers, check_bones, check_sequences, check_body_parts}) {
        std::string r = check(f, h);
        if (!r.empty()) return r;
    }
    return {};
}

std::string check_texture_source(const FileBuffer& t, const FileBuffer& main) {
    ModelHeader h{t.data()};
    const int64_t count = h.texture_count();
    if (count < 0) return "texture_count " + to_string(count) + " is negative";
    const int64_t families = h.skin_family_count(), slots = h.skin_slot_count();
    if (families < 0) return "skin_family_count " + to_string(families) + " is negative";
    if (slots < 0) return "skin_slot_count " + to_string(slots) + " is negative";
    // Drawing reaches textures only through the skin table, for a mesh; a
    // model without meshes reads neither.
    if (mesh_arrays(main).empty()) return {};
    if (families < 1) return "skin_family_count is 0, but the model has meshes to skin";
    if (slots < 1) return "skin_slot_count is 0, but the model has meshes to skin";
    if (!inside(t, h.texture_offset(), count, TextureRecord::kSize)) {
        return past_end("the texture array", h.texture_offset(), count, TextureRecord::kSize, t);
    }
    const int64_t entries = families * slots;
    if (!inside(t, h.skin_offset(), entries, kSkinEntrySize)) {
        return past_end("the skin table", h.skin_offset(), entries, kSkinEntrySize, t);
    }
    for (int64_t e = 0; e < entries; ++e) {
        const std::int16_t index = load_i16(t.data() + h.skin_offset() + e * kSkinEntrySize);
        const std::string where = "skin family " + to_string(e / slots) + ", slot " + to_string(e % slots);
        if (index < 0 || index >= count) return where + ": texture " + not_an_index(index, "texture_count", count);
        // Drawing divides texel coordinates by the size.
        TextureRecord r{t.data() + h.texture_offset() + index * int64_t(TextureRecord::kSize)};
        if (r.width() <= 0) {
            return where + ": texture " + to_string(index) + " has width " + to_string(r.width()) + ", not above 0";
        }
        if (r.height() <= 0) {
            return where + ": texture " + to_string(index) + " has height " + to_string(r.height()) + ", not above 0";
        }
    }
    return {};
}

std::string check_skin_refs(const FileBuffer& main, const FileBuffer& t) {
    const std::int32_t slots = ModelHeader{t.data()}.skin_slot_count();
    for (const MeshArray& a : mesh_arrays(main)) {
        for (int64_t m = 0; m < a.count; ++m) {
            MeshRecord mesh{main.data() + a.offset + m * MeshRecord::kSize};
            if (mesh.skin_ref() >= 0 && mesh.skin_ref() < slots) continue;
            return "body part " + to_string(a.part) + ", submodel " + to_string(a.submodel) + ", mesh " +
                   to_string(m) + ": skin_ref " + not_an_index(mesh.skin_ref(), "skin_slot_count", slots);
        }
    }
    return {};
}

AnimFault check_animations(const FileBuffer& main, const FileBuffer groups[]) {
    ModelHeader h{main.data()};
    const int64_t bones = h.bone_count();
    std::unique_ptr<StreamWalker> walkers[kMaxGroups];
    StreamWindow window;  // shared by the walkers: one sequence at a time
    for (int64_t i = 0; i < h.sequence_count(); ++i) {
        SequenceRecord s{main.data() + h.sequence_offset() + i * SequenceRecord::kSize};
        const int g = s.group();
        const FileBuffer& buf = g == 0 ? main : groups[g];
        const char* file = g == 0 ? "the main file" : "its group file";
        const int64_t base = sequence_anim_start(main.data(), s);
        // The animations that pose evaluation blends: 4 for a blend_count of
        // 4, 2 for 2, 3 or more than 4, otherwise 1.
        const int64_t anims = s.blend_count() == 4 ? 4 : s.blend_count() > 1 ? 2 : 1;
        if (bones == 0) continue;
        if (!inside(buf, base, anims * bones, AnimChannels::kSize)) {
            return {g, sequence_label(i, s) + ": its " + to_string(anims) + " animation arrays of " + to_string(bones) +
                           " bones at offset " + to_string(base) + " do not lie inside " + file + " of " +
                           to_string(buf.size) + " bytes"};
        }
        if (!walkers[g]) walkers[g] = std::make_unique<StreamWalker>(buf, &window);
        walkers[g]->focus(base, anims * bones);
        const int64_t last_frame = std::max<int64_t>(int64_t(s.frame_count()) - 1, 0);
        // Every stream reaching the last frame is checked in one pass; the
        // loop below names the first that does not.
        if (walkers[g]->all_reach(last_frame)) continue;
        for (int64_t a = 0; a < anims; ++a) {
            for (int64_t b = 0; b < bones; ++b) {
                const int64_t record = base + (a * bones + b) * int64_t(AnimChannels::kSize);
                AnimChannels channels{buf.data() + record};
                for (int c = 0; c < kChannelCount; ++c) {
                    const std::uint16_t offset = channels.channel_offset(c);
                    if (offset == 0) continue;
                    const int64_t start = record + offset;
                    const int64_t reach = walkers[g]->reach(start);
                    if (reach >= last_frame) continue;
                    return {g, sequence_label(i, s) + ", animation " + to_string(a) + ", bone " + to_string(b) +
                                   ", channel " + to_string(c) + ": the value stream at offset " + to_string(start) +
                                   " runs past the end of " + file + " of " + to_string(buf.size) + " bytes at frame " +
                                   to_string(reach + 1) + " of " + to_string(s.frame_count())};
                }
            }
        }
    }
    return {};
}

}  // namespace mdl
