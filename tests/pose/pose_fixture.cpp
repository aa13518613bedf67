/*
 * Builds minimal bones and sequences, sends them through a real model file on disk, and finds
 * single records in the loaded bytes. A test composes a model from bone and sequence, passes it to
 * load, and only then asks for records, since their positions come from offsets in the loaded
 * header.
 */
#include "pose_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/model_loader.h"
#include "tests/support/temp_dir.h"

namespace posefix {

model_writer::Bone bone(int parent, std::array<float, 6> base, std::array<float, 6> scale) {
    model_writer::Bone b;
    b.name = "bone";
    b.parent = parent;
    b.base = base;
    b.scale = scale;
    return b;
}

// blend_count is written as given, independent of anims.size(), so callers keep the two in step.
model_writer::Sequence sequence(int frame_count, std::vector<model_writer::Animation> anims, int blend_count) {
    model_writer::Sequence s;
    s.name = "seq";
    s.fps = 10;
    s.frame_count = frame_count;
    s.blend_count = blend_count;
    s.anims = std::move(anims);
    return s;
}

void load(ModelInstance& m, const model_writer::Model& model, const std::string& name) {
    const std::string path = testfs::temp_path(name + ".mdl");
    // A main file without textures sends the loader to a texture companion;
    // one texel keeps these models self-contained.
    model_writer::Model with_texture = model;
    if (with_texture.textures.empty()) {
        model_writer::Texture t;
        t.name = "texel";
        t.pixels = {0};
        with_texture.textures.push_back(t);
    }
    model_writer::write(with_texture, path);
    const mdl::LoadError e = m.load_with(path, mdl::read_disk_file, nullptr);
    // A fatal assertion leaves only this function. Callers wrap load in ASSERT_NO_FATAL_FAILURE so
    // that the test itself stops too.
    ASSERT_FALSE(e) << e.message();
}

// Records lie back to back, kSize bytes each; index must be below the stored count.
mdl::SequenceRecord sequence_record(const ModelInstance& m, int index) {
    return mdl::SequenceRecord{m.header.data() + m.main_header().sequence_offset() +
                               std::size_t(index) * mdl::SequenceRecord::kSize};
}

mdl::BoneRecord bone_record(const ModelInstance& m, int index) {
    return mdl::BoneRecord{m.header.data() + m.main_header().bone_offset() +
                           std::size_t(index) * mdl::BoneRecord::kSize};
}

mdl::AnimChannels channels(const ModelInstance& m, int seq, int anim, int bone) {
    const std::size_t bones = std::size_t(m.main_header().bone_count());
    // Each animation holds one record per bone, animation after animation: with 2 bones, bone 1 of
    // animation 3 is record 3 * 2 + 1 = 7.
    return mdl::AnimChannels{anim_base(m, sequence_record(m, seq)) +
                             (std::size_t(anim) * bones + std::size_t(bone)) * mdl::AnimChannels::kSize};
}

bool same_rotation(const Quat& a, const Quat& b, float tol) {
    // The two signs are tracked separately because the sign must agree over all four components; a
    // quaternion with only some components negated is another rotation.
    bool plus = true, minus = true;
    for (int i = 0; i < 4; ++i) {
        plus = plus && std::fabs(a[i] - b[i]) <= tol;
        minus = minus && std::fabs(a[i] + b[i]) <= tol;
    }
    return plus || minus;
}

}  // namespace posefix
