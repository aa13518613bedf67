// Field offsets are written here as the literal numbers of the format, not
// through the constants the accessors use, so a wrong constant shows up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "model/model_format.h"
#include "pose/model_instance.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One integer field to check. The test stores a value at the literal offset, and read gets the
// address of the record's first byte and fetches the value back through the accessor. Results are
// widened to 64 bits so one signature fits every accessor; name only labels failures.
struct IntField {
    const char* name;
    // Counted from the start of the record, not of the buffer; expect_int_fields adds the record's
    // own position.
    std::size_t offset;
    std::function<std::int64_t(const std::uint8_t*)> read;
};

// Each field gets a value unlike every other (derived from its offset), so a
// read from a neighbouring field cannot pass. Records start at an odd
// address, so the accessors must not assume alignment.
void expect_int_fields(const char* record, std::size_t size, const std::vector<IntField>& fields) {
    // One byte lies ahead of the record and two after it. Every offset plus four must stay within
    // size: the last header field, at 208, fills record bytes 208 to 211 of 212.
    Bytes bytes(size + 3, 0);
    const std::size_t at = 1;
    // All fields are written before the first read, so an accessor with a wrong offset meets a
    // neighbour's value or zeros. bone_count at 140 holds 0x0102038C and bone_offset at 144 holds
    // 0x01020390. Listed offsets must be at least four apart, or a later write would spoil an
    // earlier field.
    for (const IntField& f : fields) model_writer::put_i32(bytes, at + f.offset, 0x01020300 + std::int32_t(f.offset));
    for (const IntField& f : fields) {
        EXPECT_EQ(f.read(bytes.data() + at), 0x01020300 + std::int64_t(f.offset)) << record << "." << f.name;
    }
}

TEST(RecordLayout, IntegerFieldsSitAtTheirOffsets) {
    using namespace mdl;
    // Each lambda wraps the raw pointer in a temporary record view and calls one accessor. The
    // offsets are not contiguous: bytes 188 to 191, for instance, have no entry and stay zero, so
    // an accessor that lands there reads 0 and fails.
    expect_int_fields("ModelHeader", 212,
                      {{"bone_count", 140, [](auto p) { return ModelHeader{p}.bone_count(); }},
                       {"bone_offset", 144, [](auto p) { return ModelHeader{p}.bone_offset(); }},
                       {"controller_count", 148, [](auto p) { return ModelHeader{p}.controller_count(); }},
                       {"controller_offset", 152, [](auto p) { return ModelHeader{p}.controller_offset(); }},
                       {"sequence_count", 164, [](auto p) { return ModelHeader{p}.sequence_count(); }},
                       {"sequence_offset", 168, [](auto p) { return ModelHeader{p}.sequence_offset(); }},
                       {"group_count", 172, [](auto p) { return ModelHeader{p}.group_count(); }},
                       {"group_offset", 176, [](auto p) { return ModelHeader{p}.group_offset(); }},
                       {"texture_count", 180, [](auto p) { return ModelHeader{p}.texture_count(); }},
                       {"texture_offset", 184, [](auto p) { return ModelHeader{p}.texture_offset(); }},
                       {"skin_slot_count", 192, [](auto p) { return ModelHeader{p}.skin_slot_count(); }},
                       {"skin_family_count", 196, [](auto p) { return ModelHeader{p}.skin_family_count(); }},
                       {"skin_offset", 200, [](auto p) { return ModelHeader{p}.skin_offset(); }},
                       {"body_part_count", 204, [](auto p) { return ModelHeader{p}.body_part_count(); }},
                       {"body_part_offset", 208, [](auto p) { return ModelHeader{p}.body_part_offset(); }}});
    std::vector<IntField> bone{{"parent", 32, [](auto p) { return BoneRecord{p}.parent(); }}};
    for (int c = 0; c < 6; ++c) {
        // c is captured by value because the callable runs after the loop has ended. Slot c lies
        // at 40 + 4 * c, so slot 5 is at 60. All six share a name, but the expected value tells
        // them apart: slot 5 expects 0x0102033C.
        bone.push_back({"controller_slot", std::size_t(40 + 4 * c), [c](auto p) { return BoneRecord{p}.controller_slot(c); }});
    }
    expect_int_fields("BoneRecord", 112, bone);
    // Only the integers are listed; the two floats between them, at 8 and 12, are checked in the
    // next test.
    expect_int_fields("ControllerRecord", 24,
                      {{"type", 4, [](auto p) { return ControllerRecord{p}.type(); }},
                       {"channel", 20, [](auto p) { return ControllerRecord{p}.channel(); }}});
    // blend_type takes an index, so both elements are listed to pin the four-byte step between
    // them as well as the start.
    expect_int_fields("SequenceRecord", 176,
                      {{"frame_count", 56, [](auto p) { return SequenceRecord{p}.frame_count(); }},
                       {"motion_flags", 68, [](auto p) { return SequenceRecord{p}.motion_flags(); }},
                       {"motion_bone", 72, [](auto p) { return SequenceRecord{p}.motion_bone(); }},
                       {"blend_count", 120, [](auto p) { return SequenceRecord{p}.blend_count(); }},
                       {"anim_offset", 124, [](auto p) { return SequenceRecord{p}.anim_offset(); }},
                       {"blend_type[0]", 128, [](auto p) { return SequenceRecord{p}.blend_type(0); }},
                       {"blend_type[1]", 132, [](auto p) { return SequenceRecord{p}.blend_type(1); }},
                       {"group", 156, [](auto p) { return SequenceRecord{p}.group(); }}});
    expect_int_fields("GroupRecord", 104, {{"data_offset", 100, [](auto p) { return GroupRecord{p}.data_offset(); }}});
    expect_int_fields("BodyPartRecord", 76,
                      {{"submodel_count", 64, [](auto p) { return BodyPartRecord{p}.submodel_count(); }},
                       {"body_divisor", 68, [](auto p) { return BodyPartRecord{p}.body_divisor(); }},
                       {"submodel_offset", 72, [](auto p) { return BodyPartRecord{p}.submodel_offset(); }}});
    // normal_bone_offset does not follow vertex_offset directly: bytes 92 to 95 lie between them
    // and stay zero here.
    expect_int_fields("SubmodelRecord", 112,
                      {{"mesh_count", 72, [](auto p) { return SubmodelRecord{p}.mesh_count(); }},
                       {"mesh_offset", 76, [](auto p) { return SubmodelRecord{p}.mesh_offset(); }},
                       {"vertex_count", 80, [](auto p) { return SubmodelRecord{p}.vertex_count(); }},
                       {"vertex_bone_offset", 84, [](auto p) { return SubmodelRecord{p}.vertex_bone_offset(); }},
                       {"vertex_offset", 88, [](auto p) { return SubmodelRecord{p}.vertex_offset(); }},
                       {"normal_bone_offset", 96, [](auto p) { return SubmodelRecord{p}.normal_bone_offset(); }},
                       {"normal_offset", 100, [](auto p) { return SubmodelRecord{p}.normal_offset(); }}});
    expect_int_fields("MeshRecord", 20,
                      {{"command_offset", 4, [](auto p) { return MeshRecord{p}.command_offset(); }},
                       {"skin_ref", 8, [](auto p) { return MeshRecord{p}.skin_ref(); }},
                       {"normal_count", 12, [](auto p) { return MeshRecord{p}.normal_count(); }}});
    expect_int_fields("TextureRecord", 80,
                      {{"flags", 64, [](auto p) { return TextureRecord{p}.flags(); }},
                       {"width", 68, [](auto p) { return TextureRecord{p}.width(); }},
                       {"height", 72, [](auto p) { return TextureRecord{p}.height(); }},
                       {"pixel_offset", 76, [](auto p) { return TextureRecord{p}.pixel_offset(); }}});
}

TEST(RecordLayout, RealAndSmallFieldsSitAtTheirOffsets) {
    using namespace mdl;
    // Large enough for each record used below; the farthest write is the sequence's float at 148,
    // which ends at buffer byte 154.
    Bytes b(260, 0);
    const std::size_t at = 3;
    for (int c = 0; c < 6; ++c) {
        // The six base values fill 64 to 87 and the six scales 88 to 111. Opposite signs keep the
        // two groups apart: for c = 5 they are 6.5 and -7.25. Such binary fractions are exact in a
        // float, so plain equality is enough.
        model_writer::put_f32(b, at + 64 + 4 * c, 1.5f + c);
        model_writer::put_f32(b, at + 88 + 4 * c, -2.25f - c);
    }
    BoneRecord bone{b.data() + at};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(bone.base(c), 1.5f + c) << c;
        EXPECT_EQ(bone.scale(c), -2.25f - c) << c;
    }

    // Zeroing the buffer before each record keeps values left by the previous one from satisfying
    // a wrong read.
    b.assign(260, 0);
    model_writer::put_f32(b, at + 8, -30.5f);
    model_writer::put_f32(b, at + 12, 45.25f);
    ControllerRecord ctl{b.data() + at};
    EXPECT_EQ(ctl.start(), -30.5f);
    EXPECT_EQ(ctl.end(), 45.25f);

    b.assign(260, 0);
    // Only the four letters are copied; the zeroed buffer supplies the terminator that the string
    // comparison needs.
    std::memcpy(b.data() + at, "walk", 4);
    model_writer::put_f32(b, at + 32, 12.5f);
    // Both starts come first, then both ends. An accessor that expected start and end in pairs
    // would return 2 for blend_end(0) instead of 3.
    model_writer::put_f32(b, at + 136, 1.0f);
    model_writer::put_f32(b, at + 140, 2.0f);
    model_writer::put_f32(b, at + 144, 3.0f);
    model_writer::put_f32(b, at + 148, 4.0f);
    SequenceRecord seq{b.data() + at};
    EXPECT_STREQ(seq.name_bytes(), "walk");
    EXPECT_EQ(seq.fps(), 12.5f);
    EXPECT_EQ(seq.blend_start(0), 1.0f);
    EXPECT_EQ(seq.blend_start(1), 2.0f);
    EXPECT_EQ(seq.blend_end(0), 3.0f);
    EXPECT_EQ(seq.blend_end(1), 4.0f);

    b.assign(260, 0);
    // The step of 0x81 carries the values across the sign bit: c = 1 gives 0x7F81, c = 2 gives
    // 0x8002. From there on a signed read would come out negative.
    for (int c = 0; c < 6; ++c) model_writer::put_i16(b, at + 2 * c, std::int16_t(0x7F00 + 0x81 * c));
    AnimChannels ch{b.data() + at};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(ch.channel_offset(c), 0x7F00 + 0x81 * c) << c;
    // channel offsets are unsigned: 0xFFFF is 65535, not -1
    model_writer::put_i16(b, at, -1);
    EXPECT_EQ(AnimChannels{b.data() + at}.channel_offset(0), 65535);

    b.assign(260, 0);
    b[at] = 7;     // valid
    b[at + 1] = 200;  // total, above 127 so a signed read would show
    AnimValue run{b.data() + at};
    EXPECT_EQ(run.valid(), 7);
    EXPECT_EQ(run.total(), 200);
    // The same two-byte cell can be read as a pair of counts or as one signed number. This one
    // sits right after the run's pair; an unsigned read would give 53191.
    model_writer::put_i16(b, at + 2, -12345);
    EXPECT_EQ(AnimValue{b.data() + at + 2}.value(), -12345);

}

// The size is also the step between array elements, so an error here would shift every record
// after the first, by i times the error for record i.
TEST(RecordLayout, RecordSizes) {
    EXPECT_EQ(mdl::BoneRecord::kSize, 112u);
    EXPECT_EQ(mdl::ControllerRecord::kSize, 24u);
    EXPECT_EQ(mdl::SequenceRecord::kSize, 176u);
    EXPECT_EQ(mdl::GroupRecord::kSize, 104u);
    EXPECT_EQ(mdl::AnimChannels::kSize, 12u);
    EXPECT_EQ(mdl::BodyPartRecord::kSize, 76u);
    EXPECT_EQ(mdl::SubmodelRecord::kSize, 112u);
    EXPECT_EQ(mdl::MeshRecord::kSize, 20u);
    EXPECT_EQ(mdl::TextureRecord::kSize, 80u);
}

// The writer puts every field at the offset the format gives, read here with
// literal numbers and raw little-endian loads rather than the accessors'
// constants, so writer and reader cannot agree on a wrong layout; the
// instance's record views then find the records at their indices.
TEST(RecordLayout, WriterPutsFieldsWhereTheFormatSays) {
    model_writer::Model m;
    for (int i = 0; i < 3; ++i) {
        model_writer::Bone b;
        // Parents become -1, 0 and 1: a chain from the root in which each parent comes before its
        // child.
        b.parent = i - 1;
        for (int c = 0; c < 6; ++c) {
            // Every bone and channel gets its own number, so a wrong stride shows as well as a
            // wrong offset. Division by 8 stays exact in a float: bone 2, channel 5 has scale 205
            // / 8 = 25.625.
            b.base[c] = float(10 * i + c);
            b.scale[c] = float(100 * i + c) / 8;
        }
        // Only the last bone refers to a controller, the one at index 1.
        b.controller_slot[5] = i == 2 ? 1 : -1;
        m.bones.push_back(b);
    }
    m.controllers.push_back({mdl::CTL_TURN_Z, -15, 15, 2});
    // Two flags are combined so that the check covers the whole type value, not just one bit of
    // it.
    m.controllers.push_back({mdl::CTL_MOVE_Y | mdl::CTL_WRAP, 1, 9, 4});
    for (int i = 0; i < 2; ++i) {
        model_writer::Sequence s;
        s.name = i == 0 ? "first" : "second";
        s.fps = 12.0f + i;
        s.frame_count = 7 + i;
        s.motion_flags = mdl::MOTION_Z;
        // Runs against the index, 2 then 1, so it cannot be confused with a value that rises with
        // i.
        s.motion_bone = 2 - i;
        s.blend_count = 2;
        s.blend_type = {mdl::CTL_TURN_X, mdl::CTL_MOVE_Z};
        s.blend_start = {-45.0f - i, 1.0f};
        s.blend_end = {45.0f + i, 2.0f};
        // Two blends need two animation sets, each with an entry for all three bones.
        s.anims.resize(2);
        for (auto& a : s.anims) a.bones.resize(3);
        m.sequences.push_back(s);
    }
    // Without a texture in the main file, the load at the end would ask for a companion texture
    // file.
    m.textures.push_back(fixture::solid_texture(4, 4));
    const Bytes f = model_writer::build(m).main;
    // Assembles the value from single bytes, lowest first, so neither host byte order nor
    // alignment matters: 8C 03 02 01 becomes 0x0102038C.
    const auto i32 = [&](std::size_t at) {
        return std::int32_t(std::uint32_t(f[at]) | std::uint32_t(f[at + 1]) << 8 | std::uint32_t(f[at + 2]) << 16 |
                            std::uint32_t(f[at + 3]) << 24);
    };
    const auto f32 = [&](std::size_t at) {
        const std::int32_t bits = i32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    };
    EXPECT_EQ(i32(140), 3);  // bone_count
    EXPECT_EQ(i32(148), 2);  // controller_count
    EXPECT_EQ(i32(164), 2);  // sequence_count
    // The tables are found through the header's offsets, so the writer may place them anywhere in
    // the file.
    const std::size_t bones = std::size_t(i32(144)), controllers = std::size_t(i32(152));
    const std::size_t sequences = std::size_t(i32(168));
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t b = bones + 112 * i;
        EXPECT_EQ(i32(b + 32), int(i) - 1) << "parent of bone " << i;
        for (std::size_t c = 0; c < 6; ++c) {
            EXPECT_EQ(f32(b + 64 + 4 * c), float(10 * i + c)) << "base " << c << " of bone " << i;
            EXPECT_EQ(f32(b + 88 + 4 * c), float(100 * i + c) / 8) << "scale " << c << " of bone " << i;
        }
        EXPECT_EQ(i32(b + 40 + 4 * 5), i == 2 ? 1 : -1) << "controller slot rz of bone " << i;
        EXPECT_EQ(i32(b + 40), -1) << "controller slot x of bone " << i;
    }
    // Adding 24 skips the first controller; the checks on this one cover type, start, end and
    // channel.
    EXPECT_EQ(i32(controllers + 24 + 4), mdl::CTL_MOVE_Y | mdl::CTL_WRAP);
    EXPECT_EQ(f32(controllers + 24 + 8), 1.0f);
    EXPECT_EQ(f32(controllers + 24 + 12), 9.0f);
    EXPECT_EQ(i32(controllers + 24 + 20), 4);
    EXPECT_EQ(i32(controllers + 20), 2);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t q = sequences + 176 * i;
        // The name starts the record and is read up to its first zero byte, so this also needs the
        // writer to terminate it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[q])), i == 0 ? "first" : "second");
        EXPECT_EQ(f32(q + 32), 12.0f + float(i));  // fps
        EXPECT_EQ(i32(q + 56), 7 + int(i));             // frame_count
        EXPECT_EQ(i32(q + 68), mdl::MOTION_Z);           // motion_flags
        EXPECT_EQ(i32(q + 72), 2 - int(i));             // motion_bone
        EXPECT_EQ(i32(q + 120), 2);                     // blend_count
        EXPECT_EQ(i32(q + 128), mdl::CTL_TURN_X);        // blend_type[0]
        EXPECT_EQ(i32(q + 132), mdl::CTL_MOVE_Z);        // blend_type[1]
        EXPECT_EQ(f32(q + 136), -45.0f - float(i));     // blend_start[0]
        EXPECT_EQ(f32(q + 140), 1.0f);                  // blend_start[1]
        EXPECT_EQ(f32(q + 144), 45.0f + float(i));      // blend_end[0]
        EXPECT_EQ(f32(q + 148), 2.0f);                  // blend_end[1]
    }

    // The model must be served under this name before loading, since the reader takes its bytes
    // from memory.
    fixture::serve(model_writer::build(m), "records.mdl");
    ModelInstance mi;
    // The null uploader loads the model without sending textures, so no GL context is needed. A
    // failed load ends the test here, because the record views below need a loaded model.
    ASSERT_FALSE(mi.load_with("records.mdl", fixture::memory_reader, nullptr)) << "fixture refused";
    // Indices above zero make the views prove their stride: sequence 1, for example, has 7 + 1 = 8
    // frames.
    EXPECT_EQ(mi.bone_record(2).parent(), 1);
    EXPECT_EQ(mi.controller_record(1).channel(), 4);
    EXPECT_EQ(mi.sequence_record(1).frame_count(), 8);
    // sequence_name reports the selected sequence, so the selection has to come first.
    mi.select_sequence(1);
    EXPECT_EQ(mi.sequence_name(), "second");
}

}  // namespace
