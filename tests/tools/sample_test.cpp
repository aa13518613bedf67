// The bundled sample: the generator's output is stable, and the model shows
// what the viewer does (every loading path, blends, groups, controllers,
// compressed motion, alternative bodies, chrome and flat textures) while
// standing upright inside the start view and animating without jumps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "model/model_loader.h"
#include "model/model_rules.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/common/viewer_setup.h"
#include "tools/sample/sample_model.h"
#include "tools/sample/sample_rig.h"

namespace {

using toolrun::read_file;
using toolrun::run;

// Paths in the order the loader asked for them. logging_reader appends and load_sample clears, so
// between loads it holds the requests of the latest load alone.
std::vector<std::string> read_log;

// Stands in for the plain disk reader by passing the call on to it. The path is noted before the
// read, so a read that fails is logged too, and the reader's own result goes back to the loader
// unchanged.
bool logging_reader(void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
    static_cast<std::vector<std::string>*>(user)->push_back(path);
    return mdl::read_disk_file(nullptr, path, out, short_read);
}

// Loads the sample through logging_reader and puts it in its start settings, which the tests below
// then change. The check is EXPECT because gtest's ASSERT macros return without a value and do not
// compile in a function that returns one; after a failed load the caller's test therefore still
// goes on.
std::unique_ptr<ModelInstance> load_sample() {
    auto m = std::make_unique<ModelInstance>();
    read_log.clear();
    mdl::LoadError err = m->load_with(toolrun::sample_path(), mdl::FileReader{logging_reader, &read_log}, nullptr);
    EXPECT_FALSE(err) << err.message();
    m->apply_start_settings();
    return m;
}

// Model-space positions of every vertex the given body draws, at the
// instance's current sequence and frame.
std::vector<std::pair<int, Vec3>> posed_vertices(ModelInstance& m, int body) {
    // The loop below reads bone_transform, which belongs to whatever was posed last. Callers only
    // set the sequence, frame or blend and rely on this call to bring the bones up to date.
    m.compute_pose();
    std::vector<std::pair<int, Vec3>> out;
    const mdl::ModelHeader h = m.main_header();
    for (int p = 0; p < h.body_part_count(); ++p) {
        mdl::BodyPartRecord bp{m.header.data() + h.body_part_offset() + p * mdl::BodyPartRecord::kSize};
        // One body number holds a choice for each part, taken out with that part's divisor. With
        // two submodels in each of two parts and divisors 1 and 2, body 2 gives 2 / 1 % 2 = 0 and
        // 2 / 2 % 2 = 1, and body 3 gives 1 and 1.
        int index = (body / bp.body_divisor()) % bp.submodel_count();
        mdl::SubmodelRecord sm{m.header.data() + bp.submodel_offset() + index * mdl::SubmodelRecord::kSize};
        for (int v = 0; v < sm.vertex_count(); ++v) {
            // Bones and positions are parallel arrays: one byte per vertex here, and three 32-bit
            // floats, 12 bytes, per vertex below.
            int bone = m.header.data()[sm.vertex_bone_offset() + v];
            const std::uint8_t* at = m.header.data() + sm.vertex_offset() + v * 12;
            Vec3 local{{mdl::load_f32(at), mdl::load_f32(at + 4), mdl::load_f32(at + 8)}};
            Vec3 world;
            vec_transform(local, m.pose.bone_transform[bone], world);
            // The bone travels with the point so that a caller can pick out the head or the feet.
            // The order is by part and then by vertex, so two lists for the same body can be
            // compared index by index.
            out.push_back({bone, world});
        }
    }
    return out;
}

int sequence_index(const ModelInstance& m, const char* name) { return tools::find_sequence(m, name); }

TEST(SampleGenerator, WritesTheSameBytesOnEveryRunAndAsTheLibraryBuildsThem) {
    const std::string a = testfs::temp_path("first.mdl"), b = testfs::temp_path("second.mdl");
    ASSERT_EQ(run({toolrun::kSample, a}).status, 0);
    ASSERT_EQ(run({toolrun::kSample, b}).status, 0);
    const model_writer::Files built = model_writer::build(sample::sample_model());
    // Each row ties one file from both runs to the bytes built in memory. The groups array is
    // indexed by group number, so element 1 belongs to the file named for group 1.
    const struct {
        std::string first, second;
        const std::vector<std::uint8_t>* in_memory;
    } files[] = {
        {a, b, &built.main},
        {mdl::texture_file_name(a), mdl::texture_file_name(b), &built.textures},
        {mdl::group_file_name(a, 1), mdl::group_file_name(b, 1), &built.groups[1]},
    };
    for (const auto& f : files) {
        std::vector<std::uint8_t> first = read_file(f.first);
        // Two empty reads would compare equal, so emptiness is ruled out before the comparison.
        ASSERT_FALSE(first.empty()) << f.first;
        EXPECT_EQ(first, read_file(f.second)) << f.first << " and " << f.second << " differ";
        EXPECT_EQ(first, *f.in_memory) << f.first;
    }
    // The sample has a single group file, so no companion may appear for group 2.
    EXPECT_FALSE(toolrun::file_exists(mdl::group_file_name(a, 2)));
}

TEST(SampleGenerator, AnswersHelpAndRefusesBadArguments) {
    toolrun::Result help = run({toolrun::kSample, "--help"});
    EXPECT_EQ(help.status, 0);
    // A search backwards from position 0 can match only at 0, which makes this a test that the
    // text starts with the usage line.
    EXPECT_EQ(help.out.rfind("usage: penwick-sample", 0), 0u) << help.out;
    // No output name, an unknown option, two names, and a single name that is refused as well: one
    // argument is not enough in itself.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{toolrun::kSample},
                                               {toolrun::kSample, "-x"},
                                               {toolrun::kSample, "a.mdl", "b.mdl"},
                                               {toolrun::kSample, "x"}}) {
        toolrun::Result r = run(args);
        // The count includes the tool's own name, so both "-x" and "x" show as 2 arguments.
        EXPECT_EQ(r.status, 2) << args.size() << " arguments";
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(SampleModel, ReadsTheTextureFileAndTheGroupFile) {
    auto m = load_sample();
    const std::string& p = toolrun::sample_path();
    // Comparing whole vectors checks the order and also that no file is asked for twice.
    EXPECT_EQ(read_log, (std::vector<std::string>{p, mdl::texture_file_name(p), mdl::group_file_name(p, 1)}));
    // This compares addresses: the instance must take its textures from the companion it loaded.
    // The two counts below confirm it, with none in the main file and some in the other.
    EXPECT_EQ(m->texture_source, &m->texture_file);
    EXPECT_EQ(m->main_header().texture_count(), 0);
    EXPECT_GT(m->texture_header().texture_count(), 0);
}

TEST(SampleModel, HasAHierarchyOfAtLeastTwelveBonesAndTheFourKindsOfSequence) {
    auto m = load_sample();
    const mdl::ModelHeader h = m->main_header();
    ASSERT_GE(h.bone_count(), 12);
    int deepest = 0;
    std::vector<int> depth(h.bone_count(), 0);
    for (int i = 0; i < h.bone_count(); ++i) {
        int parent = m->bone_record(i).parent();
        // A parent must come before its children, because depth[parent] is read on the next line
        // and has to be filled already. A negative parent marks a root, at depth 0, so a deepest
        // value of 4 means a chain of five bones.
        ASSERT_LT(parent, i);
        depth[i] = parent < 0 ? 0 : depth[parent] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    EXPECT_GE(deepest, 4) << "limbs should hang from the body in chains";

    ASSERT_GE(h.sequence_count(), 4);
    EXPECT_GE(sequence_index(*m, "idle"), 0);
    EXPECT_GE(sequence_index(*m, "walk"), 0);
    // -1 means not found. If several sequences qualify, the last one is used.
    int blended = -1, grouped = -1;
    for (int i = 0; i < h.sequence_count(); ++i) {
        mdl::SequenceRecord s = m->sequence_record(i);
        if (s.blend_count() == 4) blended = i;
        if (s.group() >= 1) grouped = i;
    }
    ASSERT_GE(blended, 0);
    ASSERT_GE(grouped, 0);
    EXPECT_FALSE(m->group_data[m->sequence_record(grouped).group()].empty());

    // The four corners of the blend are four different poses.
    m->select_sequence(blended);
    m->frame = 3;
    std::vector<std::vector<std::pair<int, Vec3>>> corners;
    for (int c = 0; c < 4; ++c) {
        // The low bit of c sets the first axis and the next bit the second: 0 to 3 give (0, 0),
        // (255, 0), (0, 255) and (255, 255).
        m->blend_setting[0] = c % 2 ? 255 : 0;
        m->blend_setting[1] = c < 2 ? 0 : 255;
        corners.push_back(posed_vertices(*m, 0));
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            // The largest change of one coordinate over the whole body. All the lists come from
            // body 0, so index v is the same vertex in both.
            float most = 0;
            for (std::size_t v = 0; v < corners[a].size(); ++v) {
                for (int k = 0; k < 3; ++k)
                    most = std::max(most, std::fabs(corners[a][v].second[k] - corners[b][v].second[k]));
            }
            EXPECT_GT(most, 3.0f) << "blend corners " << a << " and " << b << " look alike";
        }
    }
}

TEST(SampleModel, ASequenceAnimatesAChannelThatAControllerAlsoMoves) {
    auto m = load_sample();
    const mdl::ModelHeader h = m->main_header();
    // Every loop condition looks at this flag, so the search ends with the first matching bone,
    // channel and sequence, and only that one is tried.
    bool found = false;
    for (int b = 0; b < h.bone_count() && !found; ++b) {
        for (int c = 0; c < 6 && !found; ++c) {
            int slot = m->bone_record(b).controller_slot(c);
            // A negative slot means that no controller is tied to this channel.
            if (slot < 0) continue;
            ASSERT_LT(slot, h.controller_count());
            for (int s = 0; s < h.sequence_count() && !found; ++s) {
                mdl::SequenceRecord seq = m->sequence_record(s);
                // Group 0 keeps its motion in the main file and other groups in their own buffer,
                // so the offset must be added to the matching one.
                const std::uint8_t* base = (seq.group() == 0 ? m->header : m->group_data[seq.group()]).data() +
                                           mdl::sequence_anim_start(m->header.data(), seq);
                // Each bone has 12 bytes, six 16-bit offsets, one per channel. An offset of 0
                // means the sequence stores no motion for that channel.
                if (mdl::AnimChannels{base + b * 12}.channel_offset(c) == 0) continue;
                found = true;
                // Turning the controller moves the bone in that sequence.
                const int channel = m->controller_record(slot).channel();
                m->select_sequence(s);
                m->frame = 5;
                m->compute_pose();
                // Kept as a copy, since the second compute_pose writes to the same transform.
                Mat34 before = m->pose.bone_transform[b];
                // Channels 0 to 3 have an entry each in controller_setting, and a higher one is
                // driven by aux_setting. The check below relies on 40 being different from the
                // start setting.
                if (channel <= 3) {
                    m->controller_setting[channel] = 40;
                } else {
                    m->aux_setting = 40;
                }
                m->compute_pose();
                // All twelve entries of the 3 by 4 matrix count, so the controller may either turn
                // or shift the bone.
                float most = 0;
                for (int r = 0; r < 3; ++r) {
                    for (int k = 0; k < 4; ++k)
                        most = std::max(most, std::fabs(m->pose.bone_transform[b][r][k] - before[r][k]));
                }
                EXPECT_GT(most, 0.05f) << "controller " << slot << " does not move bone " << b;
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST(SampleModel, WalkIsRunLengthCompressedMotion) {
    auto m = load_sample();
    const mdl::ModelHeader h = m->main_header();
    const int walk = sequence_index(*m, "walk");
    ASSERT_GE(walk, 0);
    mdl::SequenceRecord s = m->sequence_record(walk);
    // The pointer below is built from the main file's bytes, which is right only for a sequence in
    // group 0.
    ASSERT_EQ(s.group(), 0);
    const std::uint8_t* data =
        m->header.data() + mdl::GroupRecord{m->header.data() + h.group_offset()}.data_offset() + s.anim_offset();
    int animated = 0, held_runs = 0, moving_runs = 0, compressed_channels = 0;
    for (int b = 0; b < h.bone_count(); ++b) {
        for (int c = 0; c < 6; ++c) {
            std::uint16_t off = mdl::AnimChannels{data + b * 12}.channel_offset(c);
            if (off == 0) continue;
            ++animated;
            // The offset counts from this bone's own 12-byte record, not from the start of the
            // sequence's data.
            const std::uint8_t* run = data + b * 12 + off;
            int frames = 0, entries = 0;
            // Each run is a two-byte head followed by valid() two-byte values, and it covers
            // total() frames; frames past the stored values hold. A head with 1 valid of 10 total
            // covers 10 frames in 2 entries, or 4 bytes.
            while (frames < s.frame_count()) {
                mdl::AnimValue head{run};
                // A run of no frames would leave the loop counter where it is, and the loop would
                // not end.
                ASSERT_GT(head.total(), 0);
                if (head.valid() < head.total()) ++held_runs;
                if (head.valid() >= 2) ++moving_runs;
                frames += head.total();
                entries += 1 + head.valid();
                run += 2 * (1 + head.valid());
            }
            // Heads count as entries, so 33 frames stored one by one in a single run take 34.
            // Staying at or below the frame count means that some values were saved.
            if (entries <= s.frame_count()) ++compressed_channels;
        }
    }
    EXPECT_GE(animated, 12);
    EXPECT_GT(held_runs, 0) << "no run holds a value";
    EXPECT_GT(moving_runs, 0) << "no run carries motion";
    EXPECT_GT(compressed_channels, 0) << "no channel is shorter than one entry per frame";
}

TEST(SampleModel, TwoBodyPartsHaveAlternativesAndChromeAndFlatTexturesAreDrawn) {
    auto m = load_sample();
    const mdl::ModelHeader h = m->main_header();
    int alternatives = 0;
    std::set<int> used_textures;
    const mdl::ModelHeader th = m->texture_header();
    const std::uint8_t* t = m->texture_source->data();
    for (int p = 0; p < h.body_part_count(); ++p) {
        mdl::BodyPartRecord bp{m->header.data() + h.body_part_offset() + p * mdl::BodyPartRecord::kSize};
        if (bp.submodel_count() >= 2) ++alternatives;
        for (int s = 0; s < bp.submodel_count(); ++s) {
            mdl::SubmodelRecord sm{m->header.data() + bp.submodel_offset() + s * mdl::SubmodelRecord::kSize};
            for (int k = 0; k < sm.mesh_count(); ++k) {
                mdl::MeshRecord mesh{m->header.data() + sm.mesh_offset() + k * mdl::MeshRecord::kSize};
                // A mesh names a slot in the skin table, not a texture. The table's 16-bit entry
                // gives the texture index, and it is read from the texture source, not from the
                // main file.
                used_textures.insert(mdl::load_i16(t + th.skin_offset() + 2 * mesh.skin_ref()));
            }
        }
    }
    EXPECT_GE(alternatives, 2);
    // Only textures that some mesh refers to are gathered, so a chrome or flat texture nobody
    // draws would not satisfy the checks.
    std::int32_t flags_seen = 0;
    for (int i : used_textures) {
        flags_seen |= mdl::TextureRecord{t + th.texture_offset() + i * mdl::TextureRecord::kSize}.flags();
    }
    EXPECT_TRUE(flags_seen & mdl::TEX_CHROME);
    EXPECT_TRUE(flags_seen & mdl::TEX_FLAT);

    // Every body shows something the previous one did not.
    mdl::BodyPartRecord last{m->header.data() + h.body_part_offset() +
                             (h.body_part_count() - 1) * mdl::BodyPartRecord::kSize};
    // The last part has the largest step, so its choices times its divisor span all bodies: 2
    // submodels with divisor 2 make 4.
    const int bodies = last.submodel_count() * last.body_divisor();
    EXPECT_GE(bodies, 4);
    // This compares vertex counts, not positions, so neighbouring bodies in the sample must differ
    // in how many vertices they draw.
    for (int b = 1; b < bodies; ++b) EXPECT_NE(posed_vertices(*m, b).size(), posed_vertices(*m, b - 1).size()) << b;
}

// The start view sees model z from about -43 to 143 at the origin's depth
// (2 view units away, 50 degrees, the origin 0.5 below the centre).
TEST(SampleModel, StandsUprightInsideTheStartViewInEverySequence) {
    auto m = load_sample();
    const int sequences = m->sequence_total();
    for (int s = 0; s < sequences; ++s) {
        const int n = m->sequence_record(s).frame_count();
        // The start, one third and two thirds of the way: 0, 10.67 and 21.33 for 33 frames. A
        // single-frame sequence gives 0 three times.
        for (double f : {0.0, (n - 1) / 3.0, 2 * (n - 1) / 3.0}) {
            for (int body = 0; body < 4; ++body) {
                m->select_sequence(s);
                m->frame = float(f);
                float lo = 1e9f, hi = -1e9f, radius = 0;
                double head_z = 0, foot_z = 0;
                int heads = 0, feet = 0;
                for (const auto& [bone, p] : posed_vertices(*m, body)) {
                    lo = std::min(lo, p[2]);
                    hi = std::max(hi, p[2]);
                    radius = std::max(radius, std::hypot(p[0], p[1]));
                    if (bone == sample::BONE_HEAD) head_z += p[2], ++heads;
                    if (bone == sample::BONE_FOOT_L || bone == sample::BONE_FOOT_R) foot_z += p[2], ++feet;
                }
                SCOPED_TRACE("sequence " + std::to_string(s) + " frame " + std::to_string(f) + " body " +
                             std::to_string(body));
                // The limits lie inside the visible range, with about 23 units to spare below and
                // 18 above.
                EXPECT_GE(lo, -20.0f);
                EXPECT_LE(hi, 125.0f);
                EXPECT_GE(hi - lo, 95.0f);
                // The radius is measured from the z axis, so the limit holds however the model is
                // turned about it.
                EXPECT_LE(radius, 70.0f);
                // The counts are divisors below, so the test stops here if no vertex hangs on the
                // head or the feet.
                ASSERT_GT(heads, 0);
                ASSERT_GT(feet, 0);
                EXPECT_GT(head_z / heads - foot_z / feet, 70.0) << "the head is not above the feet";
            }
        }
    }
}

TEST(SampleModel, EverySequenceMovesSmoothlyAndLoopsWithoutAJump) {
    auto m = load_sample();
    for (int s = 0; s < m->sequence_total(); ++s) {
        SCOPED_TRACE("sequence " + tools::sequence_name_at(*m, s));
        m->select_sequence(s);
        const int n = m->sequence_record(s).frame_count();
        ASSERT_GE(n, 2);
        auto at = [&](double f) {
            m->frame = float(f);
            return posed_vertices(*m, 3);
        };
        // The longest straight-line move of any vertex between two poses. Both lists must come
        // from the same body, as the loop takes its length from the first.
        auto distance = [](const auto& a, const auto& b) {
            float most = 0;
            for (std::size_t v = 0; v < a.size(); ++v) {
                Vec3 d{{a[v].second[0] - b[v].second[0], a[v].second[1] - b[v].second[1],
                        a[v].second[2] - b[v].second[2]}};
                most = std::max(most, float(std::sqrt(vec_dot(d, d))));
            }
            return most;
        };
        auto prev = at(0);
        float fastest = 0;
        // Quarter steps also sample the poses between stored frames. With 33 frames they run from
        // 0.25 to 31.75.
        for (double f = 0.25; f < n - 1; f += 0.25) {
            auto cur = at(f);
            fastest = std::max(fastest, distance(prev, cur));
            prev = std::move(cur);
        }
        EXPECT_LT(fastest, 3.0f) << "a vertex jumps within a quarter frame";
        EXPECT_GT(fastest, 0.05f) << "nothing moves";
        // Playback wraps at n - 1, so that frame would compare the start with itself. A thousandth
        // before it, 31.999 of 33 frames, still shows the end of the motion.
        EXPECT_LT(distance(at(n - 1 - 1e-3), at(0)), 0.5f) << "the last frame does not lead back to the first";
    }
}

}  // namespace
