/*
 * Checks a loaded model file record by record and returns the first fault met, as a reason with a
 * place and numbers. Control starts at the header size, which the other checks take for granted,
 * then goes through controllers, bones, sequences and body parts, where an array is bounds-checked
 * before its records are read. The texture source, skin and animation checks walk the main file's
 * records without testing them again, so check_main_file must have passed first. Submodels and
 * meshes reached by several paths are handled once, through RecordCover and MeshTable.
 */
#include "model/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/command_summary.h"
#include "model/mesh_table.h"
#include "model/model_format.h"
#include "model/model_rules.h"
#include "model/record_cover.h"
#include "model/value_stream_walk.h"

namespace mdl {

namespace {

using std::int64_t;
using Kind = FaultPlace::Kind;

// `values` may hold at most four numbers, the size of Fault::value; they fill the template's {0}
// to {3} in order and the rest stay 0. `field` and `other` are kept as pointers, so pass string
// literals or text that outlives the Fault.
Fault make(Reason reason, const FaultPlace& place, const char* field, std::initializer_list<int64_t> values,
           const char* other = "") {
    Fault f;
    f.reason = reason;
    f.place = place;
    f.field = field;
    f.other = other;
    std::copy(values.begin(), values.end(), f.value);
    return f;
}

// Takes at most four indices, outermost first, as FaultPlace::index describes them; those not
// given stay 0.
FaultPlace place_of(Kind kind, std::initializer_list<int64_t> indices) {
    FaultPlace p;
    p.kind = kind;
    std::copy(indices.begin(), indices.end(), p.index);
    return p;
}

// A sequence's place: its index and name.
FaultPlace sequence_place(int64_t i, const SequenceRecord& s) {
    FaultPlace p = place_of(Kind::sequence, {i});
    const std::string_view name = sequence_name(s);
    // The place borrows the name bytes from the file buffer, so a fault that names a sequence must
    // be described before that buffer goes away.
    p.name = name.data();
    p.name_size = name.size();
    return p;
}

Fault past_end(const FaultPlace& place, const char* what, int64_t offset, int64_t count, int64_t size,
               const FileBuffer& f) {
    // The numbers are reordered here: callers pass offset, count, size, while the sentence reads
    // count x size at offset, then the file size.
    return make(Reason::array_outside_file, place, what, {count, size, offset, int64_t(f.size)});
}

// "7 is not below bone_count 3" or "-1 is negative".
Fault not_an_index(const FaultPlace& place, const char* field, int64_t value, const char* count_name,
                   int64_t count) {
    // A negative value gets its own reason, so the index_not_below sentence is used just for
    // values that are too large.
    if (value < 0) return make(Reason::negative, place, field, {value});
    return make(Reason::index_not_below, place, field, {value, count}, count_name);
}

}  // namespace

Fault check_header_size(const FileBuffer& f) {
    // Every other check builds a ModelHeader on the buffer and reads its fields without looking at
    // the size, so this one has to run first.
    if (f.size < ModelHeader::kSize) {
        return make(Reason::header_too_small, {}, "", {int64_t(f.size), int64_t(ModelHeader::kSize)});
    }
    return {};
}

Fault check_uploaded_textures(const FileBuffer& f) {
    ModelHeader h{f.data()};
    const int64_t count = h.texture_count(), offset = h.texture_offset();
    if (count < 0) return make(Reason::negative, {}, "texture_count", {count});
    // The count is tested for a negative value before this exit, so a bad texture_count is
    // reported even when the offset is 0 and there is nothing to upload.
    if (offset == 0 || count == 0) return {};
    if (!lies_inside(f, offset, count, TextureRecord::kSize)) {
        return past_end({}, "the texture array", offset, count, TextureRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        TextureRecord t{f.data() + offset + i * TextureRecord::kSize};
        if (t.width() <= 0) return make(Reason::not_above_zero, place_of(Kind::texture, {i}), "width", {t.width()});
        if (t.height() <= 0) return make(Reason::not_above_zero, place_of(Kind::texture, {i}), "height", {t.height()});
        // Widening one side first makes the product 64-bit: 65536 x 65536 is 2^32, which a 32-bit
        // product could not hold. Both sides are above 0 by now, so the product cannot be
        // negative.
        const int64_t bytes = int64_t(t.width()) * t.height() + int64_t(TextureRecord::kPaletteSize);
        // The palette is counted in with the pixels, so a single block of `bytes` covers both and
        // one test is enough.
        if (!lies_inside(f, t.pixel_offset(), 1, bytes)) {
            return make(Reason::pixels_outside_file, place_of(Kind::texture, {i}), "",
                        {bytes, t.pixel_offset(), int64_t(f.size)});
        }
    }
    return {};
}

namespace {

Fault check_bones(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.bone_count();
    if (count < 0 || count > kMaxBones) return make(Reason::count_out_of_range, {}, "bone_count", {count, kMaxBones});
    if (!lies_inside(f, h.bone_offset(), count, BoneRecord::kSize)) {
        return past_end({}, "the bone array", h.bone_offset(), count, BoneRecord::kSize, f);
    }
    // check_controllers has already bounded this count, which is why check_main_file runs it
    // before the bones.
    const std::int32_t controllers = h.controller_count();
    for (int64_t i = 0; i < count; ++i) {
        BoneRecord b{f.data() + h.bone_offset() + i * BoneRecord::kSize};
        // A parent must have a lower index than its child, so bone 2 may name -1, 0 or 1 but not
        // itself. That rules out cycles and lets a single pass in index order find each parent
        // already done.
        if (b.parent() != -1 && (b.parent() < 0 || b.parent() >= i)) {
            return make(Reason::parent_not_earlier, place_of(Kind::bone, {i}), "parent", {b.parent()});
        }
        for (int c = 0; c < kChannelCount; ++c) {
            const std::int32_t slot = b.controller_slot(c);
            // Slot -1 means the channel has no controller. With 2 controllers, slots 0 and 1 pass
            // and 2 is refused; with none, -1 is the only value accepted.
            if (slot != -1 && (slot < 0 || slot >= controllers)) {
                return make(Reason::controller_slot_invalid, place_of(Kind::bone, {i}), "controller_slot",
                            {c, slot, controllers});
            }
        }
    }
    return {};
}

Fault check_controllers(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.controller_count();
    if (count < 0 || count > kMaxControllers) {
        return make(Reason::count_out_of_range, {}, "controller_count", {count, kMaxControllers});
    }
    if (!lies_inside(f, h.controller_offset(), count, ControllerRecord::kSize)) {
        return past_end({}, "the controller array", h.controller_offset(), count, ControllerRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        ControllerRecord c{f.data() + h.controller_offset() + i * ControllerRecord::kSize};
        // The channel indexes the four controller settings and the auxiliary one.
        if (c.channel() < 0 || c.channel() > 4) {
            return make(Reason::count_out_of_range, place_of(Kind::controller, {i}), "channel", {c.channel(), 4});
        }
    }
    return {};
}

Fault check_sequences(const FileBuffer& f, const ModelHeader& h) {
    const int64_t count = h.sequence_count();
    // Unlike bones and controllers, sequences may not be absent: a count of 0 is refused along
    // with negative ones.
    if (count <= 0) return make(Reason::no_sequences, {}, "", {count});
    if (!lies_inside(f, h.sequence_offset(), count, SequenceRecord::kSize)) {
        return past_end({}, "the sequence array", h.sequence_offset(), count, SequenceRecord::kSize, f);
    }
    const int64_t groups = h.group_count();
    // The upper limit matters beyond this function: check_animations indexes arrays of kMaxGroups
    // entries by a sequence's group.
    if (groups < 0 || groups > kMaxGroups) {
        return make(Reason::count_out_of_range, {}, "group_count", {groups, kMaxGroups});
    }
    // Group record 0 is read for every sequence of the main file, also when
    // group_count is 0 (such a file reads no group file but still finds its
    // animation data through record 0).
    const int64_t group_records = groups > 0 ? groups : 1;
    if (!lies_inside(f, h.group_offset(), group_records, GroupRecord::kSize)) {
        return past_end({}, "the group array", h.group_offset(), group_records, GroupRecord::kSize, f);
    }
    for (int64_t i = 0; i < count; ++i) {
        SequenceRecord s{f.data() + h.sequence_offset() + i * SequenceRecord::kSize};
        if (!std::isfinite(s.fps())) return make(Reason::fps_not_finite, sequence_place(i, s), "", {});
        // motion_bone is looked at only when a motion flag is set; otherwise the field may hold
        // anything, and a sequence without motion passes even in a model without bones.
        if ((s.motion_flags() & (MOTION_X | MOTION_Y | MOTION_Z)) != 0 &&
            (s.motion_bone() < 0 || s.motion_bone() >= h.bone_count())) {
            return not_an_index(sequence_place(i, s), "motion_bone", s.motion_bone(), "bone_count", h.bone_count());
        }
        // Group 0 is the main file and passes even when group_count is 0. With a group_count of 2,
        // group 1 passes and 2 is refused.
        if (s.group() != 0 && (s.group() < 0 || s.group() >= groups)) {
            return not_an_index(sequence_place(i, s), "group", s.group(), "group_count", groups);
        }
    }
    return {};
}

// The bone index bytes of `count` vertices or normals at `offset`. The
// largest is found first, in a loop without an exit the compiler can
// vectorise; the first offender is looked for only when there is one.
Fault check_bone_indices(const FileBuffer& f, int64_t offset, int64_t count, std::int32_t bones,
                         const FaultPlace& place, const char* what) {
    const std::uint8_t* p = f.data() + offset;
    std::uint8_t top = 0;
    for (int64_t i = 0; i < count; ++i) top = std::max(top, p[i]);
    // For bytes 0, 2, 1 the top is 2: with 3 bones that passes at once, with 2 bones the second
    // loop reports entry 1. With no bones the first entry is refused, since even index 0 is not
    // below 0.
    if (count == 0 || top < bones) return {};
    for (int64_t i = 0; i < count; ++i) {
        if (p[i] >= bones) return make(Reason::bone_index_not_below, place, what, {i, p[i], bones});
    }
    return {};
}

// Checks one submodel in order of dependence: its mesh array, vertex arrays, normal arrays, and
// last the command streams, whose indices are compared with the vertex and normal counts settled
// before. `where` supplies the part and submodel indices for the mesh places. `table` must already
// be built and hold this submodel's mesh array if that array is not empty and lies inside the
// file.
Fault check_submodel(const FileBuffer& f, const ModelHeader& h, const SubmodelRecord& sm, const FaultPlace& where,
                     const MeshTable& table) {
    const int64_t meshes = sm.mesh_count(), vertices = sm.vertex_count();
    if (meshes < 0) return make(Reason::negative, where, "mesh_count", {meshes});
    if (!lies_inside(f, sm.mesh_offset(), meshes, MeshRecord::kSize)) {
        return past_end(where, "the mesh array", sm.mesh_offset(), meshes, MeshRecord::kSize, f);
    }
    if (vertices < 0 || vertices > kMaxSubmodelVertices) {
        return make(Reason::count_out_of_range, where, "vertex_count", {vertices, kMaxSubmodelVertices});
    }
    if (!lies_inside(f, sm.vertex_bone_offset(), vertices, 1)) {
        return past_end(where, "the vertex bone indices", sm.vertex_bone_offset(), vertices, 1, f);
    }
    if (!lies_inside(f, sm.vertex_offset(), vertices, kVec3Size)) {
        return past_end(where, "the vertices", sm.vertex_offset(), vertices, kVec3Size, f);
    }
    if (Fault r = check_bone_indices(f, sm.vertex_bone_offset(), vertices, h.bone_count(), where, "vertex")) return r;

    const auto mesh_at = [&](int64_t m) { return MeshRecord{f.data() + sm.mesh_offset() + m * MeshRecord::kSize}; };
    const auto mesh_place = [&](int64_t m) { return place_of(Kind::mesh, {where.index[0], where.index[1], m}); };
    // Empty mesh arrays are never added to the table by check_body_parts, so they get an empty
    // range here instead of a lookup.
    const MeshTable::Range range = meshes > 0 ? table.range(sm.mesh_offset(), meshes) : MeshTable::Range{0, 0};
    if (table.normals_bad(range)) {
        // Which mesh, mesh by mesh: this runs once, for the fault it reports.
        int64_t normals = 0;
        for (int64_t m = 0; m < meshes; ++m) {
            const std::int32_t count = mesh_at(m).normal_count();
            if (count < 0) return make(Reason::negative, mesh_place(m), "normal_count", {count});
            normals += count;
            // The running total is tested after each mesh, so the outcome follows mesh order: a
            // total that passes the limit at mesh 3 is reported before a negative count in mesh 5.
            if (normals > kMaxSubmodelNormals) return make(Reason::too_many_normals, where, "", {kMaxSubmodelNormals});
        }
    }
    // The normal arrays are as long as the normal_count of the submodel's meshes added up: meshes
    // with 10 and 14 normals need 24 bone bytes and 24 vectors.
    const int64_t normals = table.normal_sum(range);
    if (!lies_inside(f, sm.normal_bone_offset(), normals, 1)) {
        return past_end(where, "the normal bone indices", sm.normal_bone_offset(), normals, 1, f);
    }
    if (!lies_inside(f, sm.normal_offset(), normals, kVec3Size)) {
        return past_end(where, "the normals", sm.normal_offset(), normals, kVec3Size, f);
    }
    if (Fault r = check_bone_indices(f, sm.normal_bone_offset(), normals, h.bone_count(), where, "normal")) return r;

    // The table answers for the whole range at once, so a sound submodel skips the loop, which
    // serves to name the first offending mesh.
    if (!table.commands_bad(range, vertices, normals)) return {};
    for (int64_t m = 0; m < meshes; ++m) {
        const MeshRecord mesh = mesh_at(m);
        // A submodel's meshes occupy consecutive table entries, so mesh m is entry range.first +
        // m.
        const CommandSummary& c = table.commands(range.first + std::size_t(m));
        // A stream that does not end is reported ahead of its indices, so a mesh with both
        // problems gets commands_past_end.
        if (!c.ends) {
            return make(Reason::commands_past_end, mesh_place(m), "", {mesh.command_offset(), int64_t(f.size)});
        }
        if (c.min_vertex < 0) return make(Reason::command_index_negative, mesh_place(m), "vertex", {c.min_vertex});
        // The highest index decides for the whole stream: with 8 vertices, 7 passes and 8 is
        // refused. A value of INT32_MIN is not treated as an index.
        if (c.max_vertex != INT32_MIN && c.max_vertex >= vertices) {
            return make(Reason::command_index_not_below, mesh_place(m), "vertex", {c.max_vertex, vertices});
        }
        if (c.min_normal < 0) return make(Reason::command_index_negative, mesh_place(m), "normal", {c.min_normal});
        if (c.max_normal != INT32_MIN && c.max_normal >= normals) {
            return make(Reason::command_index_not_below, mesh_place(m), "normal", {c.max_normal, normals});
        }
    }
    return {};
}

Fault check_body_parts(const FileBuffer& f, const ModelHeader& h, ValidationWork& work) {
    const int64_t count = h.body_part_count();
    if (count < 0) return make(Reason::negative, {}, "body_part_count", {count});
    if (!lies_inside(f, h.body_part_offset(), count, BodyPartRecord::kSize)) {
        return past_end({}, "the body part array", h.body_part_offset(), count, BodyPartRecord::kSize, f);
    }
    // Parts may share or overlap submodel arrays, and submodels mesh arrays:
    // each distinct submodel record is checked once, with what it needs of
    // its mesh array read from a table of the distinct mesh records, so the
    // work follows the size of the file however the arrays overlap. The
    // submodels are checked in the order the parts name them, and a part's
    // own fault comes after those of the submodels of earlier parts.
    struct Named {
        int64_t offset, part, index;
    };
    std::vector<Named> submodels;
    RecordCover cover(SubmodelRecord::kSize);
    Fault part_fault;
    // The loop ends at the first bad part but does not return: the submodels gathered from earlier
    // parts are still checked below, and a fault in one of them takes precedence over part_fault.
    for (int64_t p = 0; p < count && !part_fault; ++p) {
        BodyPartRecord part{f.data() + h.body_part_offset() + p * BodyPartRecord::kSize};
        ++work.records;
        const FaultPlace where = place_of(Kind::body_part, {p});
        const int64_t first = part.submodel_offset(), length = part.submodel_count();
        if (length <= 0) {
            part_fault = make(Reason::not_above_zero, where, "submodel_count", {length});
        } else if (part.body_divisor() <= 0) {
            part_fault = make(Reason::not_above_zero, where, "body_divisor", {part.body_divisor()});
        } else if (!lies_inside(f, first, length, SubmodelRecord::kSize)) {
            part_fault = past_end(where, "the submodel array", first, length, SubmodelRecord::kSize, f);
        } else {
            cover.add(first, length, [&](int64_t at) {
                // The index is the record's distance from the start of this part's array: a record
                // two record sizes past `first` is submodel 2. Returning false lets the cover go
                // on to the next record.
                submodels.push_back({at, p, (at - first) / int64_t(SubmodelRecord::kSize)});
                return false;
            });
        }
    }
    MeshTable table;
    for (const Named& s : submodels) {
        const SubmodelRecord sm{f.data() + s.offset};
        // Mesh arrays outside the file are left out without a fault, because check_submodel makes
        // the same test and reports them before it asks the table for a range.
        if (sm.mesh_count() > 0 && lies_inside(f, sm.mesh_offset(), sm.mesh_count(), MeshRecord::kSize)) {
            table.add_array(sm.mesh_offset(), sm.mesh_count());
        }
    }
    // Needs every array added beforehand and must come before the first check_submodel, which
    // reads its results.
    table.build(f, work.command_reads);
    work.records += std::int64_t(submodels.size()) + std::int64_t(table.size());
    for (const Named& s : submodels) {
        const FaultPlace where = place_of(Kind::submodel, {s.part, s.index});
        if (Fault r = check_submodel(f, h, SubmodelRecord{f.data() + s.offset}, where, table)) return r;
    }
    // Reached only when no gathered submodel had a fault; it is empty if the parts were sound too.
    return part_fault;
}

// Calls visit(mesh, place) for each distinct mesh record of a checked main
// file, in the order the parts name them, until visit returns true; returns
// whether it did. The place names the first part and submodel that name the
// mesh.
template <class Visit>
bool for_each_mesh(const FileBuffer& f, ValidationWork& work, Visit visit) {
    // Nothing below tests an offset or count, so the file must have passed check_main_file.
    const ModelHeader h{f.data()};
    // Both covers live for the whole walk, not per part, so a mesh array shared by two submodels
    // is visited under the first of them only.
    RecordCover submodels(SubmodelRecord::kSize), meshes(MeshRecord::kSize);
    for (int64_t p = 0; p < h.body_part_count(); ++p) {
        const BodyPartRecord part{f.data() + h.body_part_offset() + p * BodyPartRecord::kSize};
        const int64_t first = part.submodel_offset();
        ++work.records;
        const bool stopped = submodels.add(first, part.submodel_count(), [&](int64_t at) {
            const SubmodelRecord sm{f.data() + at};
            ++work.records;
            const int64_t s = (at - first) / int64_t(SubmodelRecord::kSize), mesh_first = sm.mesh_offset();
            // A true from visit ends the mesh walk, is returned from this callback and so ends the
            // submodel walk as well, which sets `stopped`.
            return meshes.add(mesh_first, sm.mesh_count(), [&](int64_t mesh_at) {
                const int64_t m = (mesh_at - mesh_first) / int64_t(MeshRecord::kSize);
                ++work.records;
                return visit(MeshRecord{f.data() + mesh_at}, place_of(Kind::mesh, {p, s, m}));
            });
        });
        if (stopped) return true;
    }
    return false;
}

}  // namespace

Fault check_main_file(const FileBuffer& f, ValidationWork* work) {
    ModelHeader h{f.data()};
    // Stands in when the caller wants no counts, so the checks can add to a counter without
    // testing for null.
    ValidationWork unused;
    // Controllers first: bones name them by index.
    for (auto check : {check_controllers, check_bones, check_sequences}) {
        if (Fault r = check(f, h)) return r;
    }
    // Comes last because vertex and normal bone indices are compared with bone_count, which
    // check_bones has bounded by now.
    return check_body_parts(f, h, work ? *work : unused);
}

Fault check_texture_source(const FileBuffer& t, const FileBuffer& main) {
    ModelHeader h{t.data()};
    const int64_t count = h.texture_count();
    if (count < 0) return make(Reason::negative, {}, "texture_count", {count});
    const int64_t families = h.skin_family_count(), slots = h.skin_slot_count();
    if (families < 0) return make(Reason::negative, {}, "skin_family_count", {families});
    if (slots < 0) return make(Reason::negative, {}, "skin_slot_count", {slots});
    // Drawing reaches textures only through the skin table, for a mesh; a
    // model without meshes reads neither.
    ValidationWork unused;
    // The visitor stops at the first mesh, so this only asks whether there is one and does not
    // walk the rest.
    if (!for_each_mesh(main, unused, [](MeshRecord, const FaultPlace&) { return true; })) return {};
    if (families < 1) return make(Reason::no_skins_for_meshes, {}, "skin_family_count", {});
    if (slots < 1) return make(Reason::no_skins_for_meshes, {}, "skin_slot_count", {});
    if (!lies_inside(t, h.texture_offset(), count, TextureRecord::kSize)) {
        return past_end({}, "the texture array", h.texture_offset(), count, TextureRecord::kSize, t);
    }
    // Both factors are 32-bit counts of at least 1 here, so the 64-bit product cannot overflow,
    // and the divisions by `slots` below never divide by zero.
    const int64_t entries = families * slots;
    if (!lies_inside(t, h.skin_offset(), entries, kSkinEntrySize)) {
        return past_end({}, "the skin table", h.skin_offset(), entries, kSkinEntrySize, t);
    }
    for (int64_t e = 0; e < entries; ++e) {
        const std::int16_t index = load_i16(t.data() + h.skin_offset() + e * kSkinEntrySize);
        // The table is stored family by family: with 10 slots, entry 23 is family 2, slot 3.
        const FaultPlace where = place_of(Kind::skin_entry, {e / slots, e % slots});
        // Entries are signed 16-bit, so negative ones are possible. This test must precede the
        // texture record read below, which uses the index; with a texture_count of 0 the first
        // entry is refused.
        if (index < 0 || index >= count) return not_an_index(where, "texture", index, "texture_count", count);
        // Drawing divides texel coordinates by the size.
        TextureRecord r{t.data() + h.texture_offset() + index * int64_t(TextureRecord::kSize)};
        if (r.width() <= 0) return make(Reason::skin_texture_size, where, "width", {index, r.width()});
        if (r.height() <= 0) return make(Reason::skin_texture_size, where, "height", {index, r.height()});
    }
    return {};
}

Fault check_skin_refs(const FileBuffer& main, const FileBuffer& t, ValidationWork* work) {
    const std::int32_t slots = ModelHeader{t.data()}.skin_slot_count();
    ValidationWork unused;
    Fault fault;
    // The visitor returns true at the first mesh whose skin_ref is not 0 to slots - 1 and leaves
    // the fault in the captured variable. The walk's own result is therefore not needed, and
    // `fault` stays empty if it runs to the end.
    for_each_mesh(main, work ? *work : unused, [&](MeshRecord mesh, const FaultPlace& where) {
        if (mesh.skin_ref() >= 0 && mesh.skin_ref() < slots) return false;
        fault = not_an_index(where, "skin_ref", mesh.skin_ref(), "skin_slot_count", slots);
        return true;
    });
    return fault;
}

// Relies on check_main_file for the sequence records and for each group being a valid index into
// the arrays here. `groups` is indexed by group number; entry 0 is not read, since group 0 uses
// `main`.
AnimFault check_animations(const FileBuffer& main, const FileBuffer groups[], ValidationWork* work) {
    ModelHeader h{main.data()};
    const int64_t bones = h.bone_count();
    // One walker per file, made when a sequence first needs it and kept for later sequences of the
    // same group.
    std::unique_ptr<StreamWalker> walkers[kMaxGroups];
    StreamWindow window;  // shared by the walkers: one sequence at a time
    // Per file, the highest last frame any of its sequences asks about.
    int64_t frame_cap[kMaxGroups] = {};
    for (int64_t i = 0; i < h.sequence_count(); ++i) {
        SequenceRecord s{main.data() + h.sequence_offset() + i * SequenceRecord::kSize};
        // Gathered in a pass of its own because a walker is given its cap when it is made:
        // sequences of 30 and 50 frames in one file give 49. Widening before the subtraction keeps
        // the lowest 32-bit frame_count from overflowing.
        frame_cap[s.group()] = std::max(frame_cap[s.group()], int64_t(s.frame_count()) - 1);
    }
    for (int64_t i = 0; i < h.sequence_count(); ++i) {
        SequenceRecord s{main.data() + h.sequence_offset() + i * SequenceRecord::kSize};
        const int g = s.group();
        const FileBuffer& buf = g == 0 ? main : groups[g];
        const char* file = g == 0 ? "the main file" : "its group file";
        const int64_t base = sequence_anim_start(main.data(), s);
        const int64_t anims = sequence_animation_count(s);
        // Without bones there are no channel records, so the animation offset is not looked at.
        if (bones == 0) continue;
        if (!lies_inside(buf, base, anims * bones, AnimChannels::kSize)) {
            return {g, make(Reason::animations_outside_file, sequence_place(i, s), "",
                            {anims, bones, base, int64_t(buf.size)}, file)};
        }
        if (!walkers[g]) {
            walkers[g] = std::make_unique<StreamWalker>(buf, &window, work ? &work->runs : nullptr, frame_cap[g]);
        }
        // Points the walker at this sequence's channel records, so it has to come before all_reach
        // and reach.
        walkers[g]->focus(base, anims * bones);
        // Frame counts of 0 and 1 both give frame 0, so a stream must hold at least its first
        // frame.
        const int64_t last_frame = std::max<int64_t>(int64_t(s.frame_count()) - 1, 0);
        // Every stream reaching the last frame is checked in one pass; the
        // loop below names the first that does not.
        if (walkers[g]->all_reach(last_frame)) continue;
        for (int64_t a = 0; a < anims; ++a) {
            for (int64_t b = 0; b < bones; ++b) {
                // Records are stored animation by animation, bone by bone: with 3 bones, animation
                // 1, bone 2 is record 1 * 3 + 2 = 5.
                const int64_t record = base + (a * bones + b) * int64_t(AnimChannels::kSize);
                AnimChannels channels{buf.data() + record};
                for (int c = 0; c < kChannelCount; ++c) {
                    const std::uint16_t offset = channels.channel_offset(c);
                    if (offset == 0) continue;
                    // A channel's offset counts from its own record, not from the array's start,
                    // and 0 means the channel has no stream.
                    const int64_t start = record + offset;
                    const int64_t reach = walkers[g]->reach(start);
                    if (reach >= last_frame) continue;
                    // Starting from the sequence's place keeps index[0] and the name, so the
                    // message can name the sequence as well as the animation, bone and channel.
                    FaultPlace where = sequence_place(i, s);
                    where.kind = Kind::channel;
                    where.index[1] = a, where.index[2] = b, where.index[3] = c;
                    // reach is a frame index, so reach + 1 is the number of frames the stream
                    // holds: a reach of 19 in a 30-frame sequence is reported as 20 against 30.
                    return {g, make(Reason::stream_past_end, where, "",
                                    {start, int64_t(buf.size), reach + 1, s.frame_count()}, file)};
                }
            }
        }
    }
    return {};
}

}  // namespace mdl
