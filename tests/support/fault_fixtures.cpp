/*
 * Builds small models with the model writer and then patches 32-bit fields of the finished main
 * file, giving layouts in which records overlap each other or the header. A fixture first reads
 * the offsets it needs from the built bytes, then overwrites them, so the order of reads and
 * writes matters. Where a moved texture record makes pixels start near the beginning of the file,
 * the file is lengthened to hold them and their palette.
 */
#include "tests/support/fault_fixtures.h"

#include <algorithm>

#include "model/model_format.h"
#include "tests/support/fixture_models.h"

namespace faults {

using model_writer::get_i32;
using model_writer::put_i32;

namespace {

std::size_t part_array(const model_writer::Files& f) {
    return std::size_t(get_i32(f.main, mdl::ModelHeader::kBodyPartOffset));
}
// Follows the record of body part 0, so the model must have been built with at least one part.
std::size_t submodel_array(const model_writer::Files& f) {
    return std::size_t(get_i32(f.main, part_array(f) + mdl::BodyPartRecord::kSubmodelOffset));
}

model_writer::Model one_bone() { return testmodels::one_bone_model({}, "idle"); }

// One bone, one 4x4 texture and, with `with_part`, a part of one submodel
// without vertices whose one mesh draws nothing.
model_writer::Model textured(bool with_part) {
    model_writer::Model m = one_bone();
    m.textures.push_back(testmodels::solid_texture(4, 4, 1));
    if (with_part) {
        model_writer::Submodel sm;
        sm.meshes.push_back(model_writer::Mesh{0, 0, {0}});
        m.body_parts.push_back(model_writer::BodyPart{"body", 1, {sm}});
    }
    return m;
}

}  // namespace

model_writer::Files texture_array_over_the_header() {
    model_writer::Model m;
    model_writer::Sequence s;
    s.name = "idle";
    s.anims.resize(1);
    m.sequences.push_back(s);
    m.textures = {testmodels::solid_texture(4, 4, 1), testmodels::solid_texture(4, 4, 2)};
    model_writer::Files built = model_writer::build(m);
    // Record 0 at 108: flags = group_count 1, width = group_offset, height =
    // texture_count 2, pixel_offset = texture_offset 108. Record 1 at 188
    // lies over the unread bytes of the header's tail and of sequence 0.
    const std::int32_t first_pixels = get_i32(built.main, std::size_t(get_i32(built.main, 184)) + 76);
    // Record 0's pixel_offset lies at 108 + 76 = 184, the header's own texture_offset, so the
    // built array's address had to be read before this write replaces it.
    put_i32(built.main, mdl::ModelHeader::kTextureOffset, 108);
    put_i32(built.main, 188 + 68, 4);
    put_i32(built.main, 188 + 72, 4);
    put_i32(built.main, 188 + 76, first_pixels);
    const std::size_t width0 = std::size_t(get_i32(built.main, 176));
    // Record 0's pixels start at 108 and take width0 x 2 bytes, followed by a palette of 256 x 3 =
    // 768. The file grows if it is shorter than that.
    built.main.resize(std::max(built.main.size(), 108 + 2 * width0 + 768));
    return built;
}

model_writer::Files texture_over_vertex_count() {
    model_writer::Files b = model_writer::build(textured(true));
    const std::size_t sm = submodel_array(b);
    // Record at sm + 4: width = mesh_count 1, height = mesh_offset,
    // pixel_offset = vertex_count 0 (the pixels at the file's start).
    put_i32(b.main, mdl::ModelHeader::kTextureOffset, std::int32_t(sm + 4));
    // Neither offset matters while vertex_count is 0. A count of 1 would send a reader almost 2
    // GiB in, far past the end of the file.
    put_i32(b.main, sm + mdl::SubmodelRecord::kVertexBoneOffset, 0x7FFFFF00);
    put_i32(b.main, sm + mdl::SubmodelRecord::kVertexOffset, 0x7FFFFF00);
    b.main.resize(b.main.size() + 2048);  // room for the pixels read from offset 0
    return b;
}

model_writer::Files texture_over_body_part_count() {
    model_writer::Files b = model_writer::build(textured(false));
    // Record at 128: width = skin_family_count 1, height = skin_offset,
    // pixel_offset = body_part_count 0.
    put_i32(b.main, mdl::ModelHeader::kTextureOffset, 128);
    // body_part_count, at 128 + 76 = 204, is 0 here, so a reader that respects it does not follow
    // this offset; a count of 1 would lead outside the file.
    put_i32(b.main, mdl::ModelHeader::kBodyPartOffset, 0x7FFFFF00);
    b.main.resize(b.main.size() + 2048);
    return b;
}

model_writer::Files overlapping_arrays(int parts, int submodels_per_part, int meshes_per_submodel) {
    // Neighbouring windows shift by one, so the last one ends at count + window - 1. With 3 parts
    // of 4 submodels of 5 meshes there are 6 submodels and 10 meshes: part 2 names submodels 2 to
    // 5, and submodel 5 names meshes 5 to 9. There must be at least one part and one submodel,
    // since element 0 of each is used.
    const int submodels = parts + submodels_per_part - 1;
    const int meshes = submodels + meshes_per_submodel - 1;
    model_writer::Model m = one_bone();
    m.textures.push_back(testmodels::solid_texture(2, 2));
    model_writer::BodyPart part{"part", 1, {}};
    part.submodels.resize(std::size_t(submodels));
    // The whole mesh array goes to submodel 0 of part 0, and that part owns the whole submodel
    // array. The other parts and submodels are placeholders whose counts and offsets are replaced
    // after the build.
    part.submodels[0].meshes.assign(std::size_t(meshes), model_writer::Mesh{0, 0, {0}});
    m.body_parts.assign(std::size_t(parts), model_writer::BodyPart{"part", 1, {model_writer::Submodel{}}});
    m.body_parts[0] = part;
    model_writer::Files built = model_writer::build(m);
    const std::size_t part_at = part_array(built);
    const std::int32_t submodel_at = std::int32_t(submodel_array(built));
    const std::int32_t mesh_at = get_i32(built.main, std::size_t(submodel_at) + mdl::SubmodelRecord::kMeshOffset);
    for (int p = 0; p < parts; ++p) {
        const std::size_t rec = part_at + mdl::BodyPartRecord::kSize * std::size_t(p);
        put_i32(built.main, rec + mdl::BodyPartRecord::kSubmodelCount, submodels_per_part);
        put_i32(built.main, rec + mdl::BodyPartRecord::kSubmodelOffset,
                submodel_at + std::int32_t(mdl::SubmodelRecord::kSize) * p);
    }
    for (int s = 0; s < submodels; ++s) {
        const std::size_t rec = std::size_t(submodel_at) + mdl::SubmodelRecord::kSize * std::size_t(s);
        put_i32(built.main, rec + mdl::SubmodelRecord::kMeshCount, meshes_per_submodel);
        put_i32(built.main, rec + mdl::SubmodelRecord::kMeshOffset, mesh_at + std::int32_t(mdl::MeshRecord::kSize) * s);
    }
    return built;
}

model_writer::Files command_chains(int strip, int strides) {
    // A strip is its count and four entries per vertex group. With strip 3 the stride is 13, so a
    // chain starting at entry i, 0 to 12, reads its counts at i, i + 13, i + 26 and so on, and
    // after `strides` strips lands on one of the 14 zeros appended to the stream.
    const int stride = 1 + 4 * strip;  // entries from one count to the next
    model_writer::Model m = one_bone();
    m.textures.push_back(testmodels::solid_texture(2, 2));
    model_writer::Submodel sm;
    sm.vertex_bones.assign(std::size_t(strip) + 1, 0);
    sm.vertices.resize(std::size_t(strip) + 1);
    sm.normal_bones.assign(std::size_t(strip) + 1, 0);
    sm.normals.resize(std::size_t(strip) + 1);
    std::vector<std::int16_t> stream(std::size_t(strides) * std::size_t(stride), std::int16_t(strip));
    stream.resize(stream.size() + std::size_t(stride) + 1, 0);  // where every chain meets its closing 0
    sm.meshes.assign(std::size_t(stride), model_writer::Mesh{0, 0, {0}});
    sm.meshes[0] = model_writer::Mesh{0, strip + 1, stream};
    m.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    model_writer::Files built = model_writer::build(m);
    const std::size_t meshes =
        std::size_t(get_i32(built.main, submodel_array(built) + mdl::SubmodelRecord::kMeshOffset));
    const std::int32_t first = get_i32(built.main, meshes + mdl::MeshRecord::kCommandOffset);
    // Mesh 0 keeps the address the writer gave it. Entries are 2 bytes wide, so mesh i starts i
    // entries later in the same stream.
    for (std::size_t i = 1; i < std::size_t(stride); ++i) {
        put_i32(built.main, meshes + mdl::MeshRecord::kSize * i + mdl::MeshRecord::kCommandOffset,
                first + 2 * std::int32_t(i));
    }
    return built;
}

model_writer::Files part_in_the_header(int divisor) {
    model_writer::Model m = one_bone();
    m.textures.push_back(testmodels::solid_texture(4, 4, {255, 255, 255}));
    model_writer::Files built = model_writer::build(m);
    put_i32(built.main, mdl::ModelHeader::kBodyPartOffset, 0);
    // With the part array at offset 0, offsets within the record are offsets within the file, so
    // these writes land in the header. body_part_count stays 0.
    put_i32(built.main, mdl::BodyPartRecord::kSubmodelCount, 1);
    put_i32(built.main, mdl::BodyPartRecord::kBodyDivisor, divisor);
    put_i32(built.main, mdl::BodyPartRecord::kSubmodelOffset, 0);
    return built;
}

}  // namespace faults
