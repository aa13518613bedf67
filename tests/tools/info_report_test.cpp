// penwick-info's report on files whose records overlap: the reading behind
// the body part totals follows the file's distinct records, not the number
// of ways the parts, submodels and meshes name them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/model_format.h"
#include "pose/model_instance.h"
#include "tests/support/fault_fixtures.h"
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
        int distinct_entries;          // command entries their streams reach
        int distinct_groups;           // vertex groups of those strips
    } cases[] = {
        // Walked in full, 40 x 40 x 40 mesh records over some 20 KB.
        {"overlapping_arrays", faults::overlapping_arrays(40, 40, 40), 40, 40, 40, 0, 0, 40 + 39 + 39,
         40 + 39 + 39, 0},
        // Walked in full, 300 * 301 / 2 strips over some 16 KB.
        {"stream_suffixes", stream_suffixes(kStrips), 1, 1, kStrips, 3, kStrips * (kStrips + 1) / 2, kStrips,
         kStrips + 1, 3 * kStrips},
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
        // Each record named is read once, and each command entry and vertex
        // group once (the streams are summarised in one sweep): the work is
        // held to what the file holds, however often it is named.
        const std::int64_t bytes = std::int64_t(c.files.main.size());
        EXPECT_EQ(r.work.submodels_read, c.parts + c.submodels - 1);
        EXPECT_EQ(r.submodels.size(), std::size_t(c.parts + c.submodels - 1));
        EXPECT_EQ(r.work.meshes_read, c.distinct_meshes);
        EXPECT_EQ(r.work.command_reads, c.distinct_entries + c.distinct_groups);
        EXPECT_LE(r.work.meshes_read + r.work.command_reads, bytes);
    }
}

// One frame rule for the viewer's clock and the tools' --frame: the frame
// the clock reaches from `start` after `dt` seconds at `fps`, and the frame
// penwick-info's pose takes for that same number (penwick-shot and the
// inspector set frames by the same rule), agree: also where rounding to
// float lands on the span, and where a huge frame's remainder is no longer
// exact.
TEST(PlaybackFrame, TheToolsAndTheViewerWrapAFrameAlike) {
    const struct Case {
        float start, fps;
        double dt;
        int frames;
        float want;
    } cases[] = {
        {0, 10, 0, 33, 0},
        {0, 125, 0.1, 33, 12.5f},
        {31, 7.5, 0.1, 33, 31.75f},
        {31.5f, 5, 0.1, 33, 0},          // the span itself starts the cycle again
        {64, 2.5, 0.1, 33, 0.25f},
        {0, 30, 0.0999999999, 4, 0},     // just below the span, rounded to float onto it
        {2.5f, 4.999998f, 0.1, 4, 2.9999998f},
        {0, 50, 0.1, 1, 0},              // a sequence of one frame shows frame 0
        {0, 50, 0.1, 0, 0},
        {3.4e38f, 1e38f, 0.1, 33, 0},    // beyond float range
        {7e22f, 0, 0, 100, 8388608},     // a remainder taken in double, no longer exact: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.fps) + " x " + std::to_string(c.dt) + " of " +
                     std::to_string(c.frames));
        model_writer::Model model = testmodels::one_bone_model();
        model.sequences[0] = testmodels::still_sequence("s", 1, c.fps, c.frames);
        model.textures.push_back(testmodels::solid_texture(2, 2));
        const std::string path = testfs::temp_path("frames.mdl");
        model_writer::write(model, path);
        const auto m = std::make_unique<ModelInstance>();
        ASSERT_TRUE(tools::load_like_viewer(*m, path, nullptr));

        m->select_sequence(0);
        m->frame = c.start;
        m->advance(c.dt);
        const double frame = double(c.start) + double(c.fps) * c.dt;  // the sum advance() wraps
        const float tool = info::pose_at(*m, 0, frame).frame;
        EXPECT_EQ(tool, m->frame);
        EXPECT_FLOAT_EQ(tool, c.want);
    }
}

}  // namespace
