// penwick-info's report on files whose records overlap: the reading behind
// the body part totals follows the file's distinct records, not the number
// of ways the parts, submodels and meshes name them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model_format.h"
#include "pose/model_instance.h"
#include "tests/model/fault_fixtures.h"
#include "tests/support/fixture_models.h"
#include "tests/support/temp_dir.h"
#include "tools/common/viewer_setup.h"
#include "tools/info/model_report.h"

namespace {

using model_writer::get_i32;
using model_writer::put_i32;

// One stream of `strips` strips of three vertex groups, closed by a 0, and a
// mesh starting at every strip: the meshes' streams are its suffixes, so
// mesh i draws strips - i triangles.
model_writer::Files stream_suffixes(int strips) {
    model_writer::Model m = testmodels::one_bone_model({}, "idle");
    m.textures.push_back(testmodels::solid_texture(2, 2));
    model_writer::Submodel sm;
    sm.vertex_bones.assign(3, 0);
    sm.vertices.resize(3);
    sm.normal_bones.assign(3, 0);
    sm.normals.resize(3);
    std::vector<std::int16_t> stream;
    for (int i = 0; i < strips; ++i) {
        stream.push_back(3);
        for (int v = 0; v < 3; ++v) model_writer::push_vertex(stream, v, v, 0, 0);
    }
    stream.push_back(0);
    sm.meshes.assign(std::size_t(strips), model_writer::Mesh{0, 0, {0}});
    sm.meshes[0] = model_writer::Mesh{0, 3, stream};
    m.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    model_writer::Files built = model_writer::build(m);
    const std::size_t parts = std::size_t(get_i32(built.main, mdl::ModelHeader::kBodyPartOffset));
    const std::size_t submodels = std::size_t(get_i32(built.main, parts + mdl::BodyPartRecord::kSubmodelOffset));
    const std::size_t meshes = std::size_t(get_i32(built.main, submodels + mdl::SubmodelRecord::kMeshOffset));
    const std::int32_t first = get_i32(built.main, meshes + mdl::MeshRecord::kCommandOffset);
    const std::int32_t strip_bytes = std::int32_t(mdl::kCommandEntrySize + 3 * mdl::kCommandGroupSize);
    for (std::size_t i = 1; i < std::size_t(strips); ++i) {
        put_i32(built.main, meshes + mdl::MeshRecord::kSize * i + mdl::MeshRecord::kCommandOffset,
                first + strip_bytes * std::int32_t(i));
    }
    return built;
}

TEST(InfoReport, ReadsEachRecordOfOverlappingArraysAndStreamsOnce) {
    constexpr int kStrips = 300;
    const struct Case {
        const char* name;
        model_writer::Files files;
        int parts, submodels, meshes;  // submodels per part, meshes per submodel
        int normals, triangles;        // per submodel
        int distinct_meshes;           // mesh records the submodels name
        int distinct_strips;           // command entries their streams reach
    } cases[] = {
        // Walked in full, 40 x 40 x 40 mesh records over some 20 KB.
        {"overlapping_arrays", faults::overlapping_arrays(40, 40, 40), 40, 40, 40, 0, 0, 40 + 39 + 39,
         40 + 39 + 39},
        // Walked in full, 300 * 301 / 2 strips over some 16 KB.
        {"stream_suffixes", stream_suffixes(kStrips), 1, 1, kStrips, 3, kStrips * (kStrips + 1) / 2, kStrips,
         kStrips + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testfs::temp_path(std::string(c.name) + ".mdl");
        model_writer::write(c.files, path);
        const auto model = std::make_unique<ModelInstance>();
        ASSERT_TRUE(tools::load_like_viewer(*model, path, nullptr));
        const info::ModelReport r = info::describe_model(*model, path);

        ASSERT_EQ(r.body_parts.size(), std::size_t(c.parts));
        for (const info::BodyPartEntry& p : r.body_parts) {
            ASSERT_EQ(p.submodel_count, std::size_t(c.submodels));
            ASSERT_LE(p.first_submodel + p.submodel_count, r.submodels.size());
            for (std::size_t i = 0; i < p.submodel_count; ++i) {
                const info::SubmodelEntry& s = r.submodels[p.first_submodel + i];
                EXPECT_EQ(s.meshes, c.meshes);
                EXPECT_EQ(s.normals, c.normals);
                EXPECT_EQ(s.triangles, c.triangles);
            }
        }
        // Each record named is read once, and each command entry twice (to
        // find where streams meet, then to sum them): the work is held to
        // what the file holds, however often it is named.
        const std::int64_t bytes = std::int64_t(c.files.main.size());
        EXPECT_EQ(r.work.submodels_read, c.parts + c.submodels - 1);
        EXPECT_EQ(r.submodels.size(), std::size_t(c.parts + c.submodels - 1));
        EXPECT_EQ(r.work.meshes_read, c.distinct_meshes);
        EXPECT_EQ(r.work.strips_read, 2 * c.distinct_strips);
        EXPECT_LE(r.work.meshes_read + r.work.strips_read, bytes);
    }
}

}  // namespace
