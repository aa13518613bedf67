// Byte layout of the .mdl records, read in place from the file buffers.
//
// Every record is a small view over the bytes of its buffer: the accessors load
// their field with memcpy, so a record may start at any address (the format
// packs records without regard to alignment) and nothing is copied up front.
// Field offsets are constants so that the writer, the validator and the
// readers agree on one table.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace mdl {

// load and store swap bytes on big-endian hosts and copy them unchanged otherwise, so a host that
// is neither would get scrambled values without any error.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

// Reads a little-endian T on either kind of host: the bytes 34 12 give 0x1234 as a uint16. There
// is no bounds check, so the caller must know that sizeof(T) bytes from p lie inside the buffer. T
// must be trivially copyable, as memcpy fills it.
template <class T>
inline T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        // Half the size is enough, since each pass swaps a pair: (0, 3) and (1, 2) for four bytes.
        // Running over the full size would swap every pair back.
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
            std::uint8_t t = b[i];
            b[i] = b[sizeof(T) - 1 - i];
            b[sizeof(T) - 1 - i] = t;
        }
        std::memcpy(&v, b, sizeof v);
    }
    return v;
}

// The inverse of load: what it writes, load<T> reads back unchanged. T comes from the argument
// unless it is named, so store(p, 5) writes an int's four bytes; a two-byte field needs an int16_t
// or uint16_t argument, or the write runs over the field after it.
template <class T>
inline void store(std::uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
            std::uint8_t t = b[i];
            b[i] = b[sizeof(T) - 1 - i];
            b[sizeof(T) - 1 - i] = t;
        }
        std::memcpy(p, b, sizeof v);
    } else {
        std::memcpy(p, &v, sizeof v);
    }
}

inline std::int32_t load_i32(const std::uint8_t* p) { return load<std::int32_t>(p); }
inline std::int16_t load_i16(const std::uint8_t* p) { return load<std::int16_t>(p); }
inline std::uint16_t load_u16(const std::uint8_t* p) { return load<std::uint16_t>(p); }
inline float load_f32(const std::uint8_t* p) { return load<float>(p); }
// load_f32 copies the four file bytes straight into a float, which gives the right number only if
// the host's float has the same size and bit layout.
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float must be IEEE-754 binary32");

// Controller and blend type bits.
constexpr std::int32_t CTL_MOVE_X = 0x1;
constexpr std::int32_t CTL_MOVE_Y = 0x2;
constexpr std::int32_t CTL_MOVE_Z = 0x4;
constexpr std::int32_t CTL_TURN_X = 0x8;
constexpr std::int32_t CTL_TURN_Y = 0x10;
constexpr std::int32_t CTL_TURN_Z = 0x20;
constexpr std::int32_t CTL_WRAP = 0x8000;
// CTL_TURN_X, CTL_TURN_Y and CTL_TURN_Z together: 0x8 + 0x10 + 0x20 = 0x38. A new turn bit has to
// be added here as well.
constexpr std::int32_t CTL_ROTATION_MASK = 0x38;
// Every bit below CTL_WRAP. Masking 0x8010 leaves 0x10, which is CTL_TURN_Y, so a type can be
// compared whether or not the wrap bit is set.
constexpr std::int32_t CTL_TYPE_MASK = 0x7FFF;

// Sequence motion flags.
constexpr std::int32_t MOTION_X = 1;
constexpr std::int32_t MOTION_Y = 2;
constexpr std::int32_t MOTION_Z = 4;

// Texture flags.
constexpr std::int32_t TEX_FLAT = 1;
constexpr std::int32_t TEX_CHROME = 2;

// Capacities shared by the loader, the pose engine and the renderer.
constexpr int kMaxBones = 128;
constexpr int kMaxControllers = 4;
constexpr int kMaxGroups = 32;
constexpr int kMaxSubmodelVertices = 2048;
// An inclusive limit on the sum over a submodel's meshes: MeshTable::normals_bad accepts 2048 and
// refuses 2049.
constexpr int kMaxSubmodelNormals = 2048;
constexpr int kChannelCount = 6;  // position x, y, z, then rotation angles 0, 1, 2

// The accessors return what the file holds, unchecked, so a count or an offset may be negative or
// point past the end and must be checked before use. The view itself needs kSize readable bytes at
// `at`.
struct ModelHeader {
    static constexpr std::size_t kSize = 212;  // bytes up to the last field that is read
    static constexpr std::size_t kBoneCount = 140, kBoneOffset = 144;
    static constexpr std::size_t kControllerCount = 148, kControllerOffset = 152;
    static constexpr std::size_t kSequenceCount = 164, kSequenceOffset = 168;
    static constexpr std::size_t kGroupCount = 172, kGroupOffset = 176;
    static constexpr std::size_t kTextureCount = 180, kTextureOffset = 184;
    static constexpr std::size_t kSkinSlotCount = 192, kSkinFamilyCount = 196, kSkinOffset = 200;
    static constexpr std::size_t kBodyPartCount = 204, kBodyPartOffset = 208;

    // Borrowed from the buffer, as in each record below: the view is valid only while the buffer's
    // storage is neither freed nor reallocated.
    const std::uint8_t* at;

    std::int32_t bone_count() const { return load_i32(at + kBoneCount); }
    std::int32_t bone_offset() const { return load_i32(at + kBoneOffset); }
    std::int32_t controller_count() const { return load_i32(at + kControllerCount); }
    std::int32_t controller_offset() const { return load_i32(at + kControllerOffset); }
    std::int32_t sequence_count() const { return load_i32(at + kSequenceCount); }
    std::int32_t sequence_offset() const { return load_i32(at + kSequenceOffset); }
    std::int32_t group_count() const { return load_i32(at + kGroupCount); }
    std::int32_t group_offset() const { return load_i32(at + kGroupOffset); }
    std::int32_t texture_count() const { return load_i32(at + kTextureCount); }
    std::int32_t texture_offset() const { return load_i32(at + kTextureOffset); }
    std::int32_t skin_slot_count() const { return load_i32(at + kSkinSlotCount); }
    std::int32_t skin_family_count() const { return load_i32(at + kSkinFamilyCount); }
    // Start of a table of skin_slot_count * skin_family_count entries of kSkinEntrySize bytes: 4
    // slots and 3 families take 24 bytes. Both factors are int32 from the file, so the product
    // needs 64 bits.
    std::int32_t skin_offset() const { return load_i32(at + kSkinOffset); }
    std::int32_t body_part_count() const { return load_i32(at + kBodyPartCount); }
    std::int32_t body_part_offset() const { return load_i32(at + kBodyPartOffset); }
};
static_assert(ModelHeader::kBodyPartOffset + 4 == ModelHeader::kSize);

// Holds three arrays with one 4-byte entry per channel: controller slots, base values and scales.
// The channel must be 0 to kChannelCount - 1; nothing checks it, and channel 6 of one array would
// read channel 0 of the next.
struct BoneRecord {
    static constexpr std::size_t kSize = 112;
    static constexpr std::size_t kName = 0, kNameSize = 32;
    static constexpr std::size_t kParent = 32, kControllerSlot = 40, kBase = 64, kScale = 88;

    const std::uint8_t* at;

    // Raw name bytes; a name may fill its field without a terminator.
    const char* name_bytes() const { return reinterpret_cast<const char*>(at + kName); }
    std::int32_t parent() const { return load_i32(at + kParent); }
    // Channel 2 is read at 40 + 4 * 2 = 48.
    std::int32_t controller_slot(int channel) const { return load_i32(at + kControllerSlot + 4 * channel); }
    float base(int channel) const { return load_f32(at + kBase + 4 * channel); }
    float scale(int channel) const { return load_f32(at + kScale + 4 * channel); }
};
// The three arrays of six entries must meet without a gap: 40 + 24 = 64, 64 + 24 = 88, 88 + 24 =
// 112. Changing kChannelCount or one of the offsets alone stops the build here.
static_assert(BoneRecord::kControllerSlot + 4 * kChannelCount == BoneRecord::kBase);
static_assert(BoneRecord::kBase + 4 * kChannelCount == BoneRecord::kScale);
static_assert(BoneRecord::kScale + 4 * kChannelCount == BoneRecord::kSize);

struct ControllerRecord {
    static constexpr std::size_t kSize = 24;
    static constexpr std::size_t kType = 4, kStart = 8, kEnd = 12, kChannel = 20;

    const std::uint8_t* at;

    // The raw word, possibly with CTL_WRAP set; apply CTL_TYPE_MASK before comparing it with a
    // single CTL_ type.
    std::int32_t type() const { return load_i32(at + kType); }
    float start() const { return load_f32(at + kStart); }
    float end() const { return load_f32(at + kEnd); }
    std::int32_t channel() const { return load_i32(at + kChannel); }
};
static_assert(ControllerRecord::kChannel + 4 == ControllerRecord::kSize);

// The blend fields are arrays of two entries, one per axis, so axis must be 0 or 1. The view
// covers only the fields listed; the bytes between them have no accessor.
struct SequenceRecord {
    static constexpr std::size_t kSize = 176;
    static constexpr std::size_t kName = 0, kNameSize = 32, kFps = 32, kFrameCount = 56;
    static constexpr std::size_t kMotionFlags = 68, kMotionBone = 72;
    static constexpr std::size_t kBlendCount = 120, kAnimOffset = 124;
    static constexpr std::size_t kBlendType = 128, kBlendStart = 136, kBlendEnd = 144;
    static constexpr std::size_t kGroup = 156;

    const std::uint8_t* at;

    // Raw name bytes; the name may fill all 32 bytes without a terminator.
    const char* name_bytes() const { return reinterpret_cast<const char*>(at + kName); }
    float fps() const { return load_f32(at + kFps); }
    std::int32_t frame_count() const { return load_i32(at + kFrameCount); }
    std::int32_t motion_flags() const { return load_i32(at + kMotionFlags); }
    std::int32_t motion_bone() const { return load_i32(at + kMotionBone); }
    std::int32_t blend_count() const { return load_i32(at + kBlendCount); }
    std::int32_t anim_offset() const { return load_i32(at + kAnimOffset); }
    std::int32_t blend_type(int axis) const { return load_i32(at + kBlendType + 4 * axis); }
    // Axis 1 is read at 136 + 4 = 140; an axis of 2 would already read blend_end(0).
    float blend_start(int axis) const { return load_f32(at + kBlendStart + 4 * axis); }
    float blend_end(int axis) const { return load_f32(at + kBlendEnd + 4 * axis); }
    std::int32_t group() const { return load_i32(at + kGroup); }
};
static_assert(SequenceRecord::kName + SequenceRecord::kNameSize == SequenceRecord::kFps);
// Two 4-byte entries per blend array, hence the 8: 128 + 8 = 136 and 136 + 8 = 144.
static_assert(SequenceRecord::kBlendType + 8 == SequenceRecord::kBlendStart);
static_assert(SequenceRecord::kBlendStart + 8 == SequenceRecord::kBlendEnd);
// Not an equality, as the record goes on for 16 bytes after its last field read here. kSize must
// still count them.
static_assert(SequenceRecord::kGroup + 4 <= SequenceRecord::kSize);

struct GroupRecord {
    static constexpr std::size_t kSize = 104;
    static constexpr std::size_t kDataOffset = 100;

    const std::uint8_t* at;

    std::int32_t data_offset() const { return load_i32(at + kDataOffset); }
};
static_assert(GroupRecord::kDataOffset + 4 == GroupRecord::kSize);

// Six uint16 channel offsets, each relative to the start of this record.
struct AnimChannels {
    static constexpr std::size_t kSize = 12;

    const std::uint8_t* at;

    // Unsigned, so a channel's data starts at most 65535 bytes after this record and never before
    // it. The offset must be added to `at`, not to the start of the file.
    std::uint16_t channel_offset(int channel) const { return load_u16(at + 2 * channel); }
};
static_assert(2 * kChannelCount == AnimChannels::kSize);

// One 2-byte entry of a run-length value stream: a run header (valid, total)
// or an int16 value.
struct AnimValue {
    static constexpr std::size_t kSize = 2;

    const std::uint8_t* at;

    // Nothing in the two bytes tells a header from a value; the reader must know from its place in
    // the stream. The bytes 03 05 are valid 3 and total 5 as a header, but 0x0503 = 1283 as a
    // value. The header halves are single bytes, so they need no swap.
    std::uint8_t valid() const { return at[0]; }
    std::uint8_t total() const { return at[1]; }
    std::int16_t value() const { return load_i16(at); }
};

struct BodyPartRecord {
    static constexpr std::size_t kSize = 76;
    static constexpr std::size_t kName = 0, kNameSize = 64;
    static constexpr std::size_t kSubmodelCount = 64, kBodyDivisor = 68, kSubmodelOffset = 72;

    const std::uint8_t* at;

    // No terminator is promised: stop after kNameSize bytes, or the read runs on into
    // submodel_count.
    const char* name_bytes() const { return reinterpret_cast<const char*>(at + kName); }
    std::int32_t submodel_count() const { return load_i32(at + kSubmodelCount); }
    // Comes straight from the file, so zero has to be ruled out before dividing by it.
    std::int32_t body_divisor() const { return load_i32(at + kBodyDivisor); }
    std::int32_t submodel_offset() const { return load_i32(at + kSubmodelOffset); }
};
static_assert(BodyPartRecord::kSubmodelOffset + 4 == BodyPartRecord::kSize);

// Gives a vertex count but no normal count: the number of normals is the sum of normal_count over
// the submodel's meshes, which MeshTable::normal_sum returns for its mesh range.
struct SubmodelRecord {
    static constexpr std::size_t kSize = 112;
    static constexpr std::size_t kName = 0, kNameSize = 64;
    static constexpr std::size_t kMeshCount = 72, kMeshOffset = 76, kVertexCount = 80;
    static constexpr std::size_t kVertexBoneOffset = 84, kVertexOffset = 88;
    static constexpr std::size_t kNormalBoneOffset = 96, kNormalOffset = 100;

    const std::uint8_t* at;

    const char* name_bytes() const { return reinterpret_cast<const char*>(at + kName); }
    std::int32_t mesh_count() const { return load_i32(at + kMeshCount); }
    std::int32_t mesh_offset() const { return load_i32(at + kMeshOffset); }
    std::int32_t vertex_count() const { return load_i32(at + kVertexCount); }
    std::int32_t vertex_bone_offset() const { return load_i32(at + kVertexBoneOffset); }
    std::int32_t vertex_offset() const { return load_i32(at + kVertexOffset); }
    std::int32_t normal_bone_offset() const { return load_i32(at + kNormalBoneOffset); }
    std::int32_t normal_offset() const { return load_i32(at + kNormalOffset); }
};
static_assert(SubmodelRecord::kNormalOffset + 4 <= SubmodelRecord::kSize);

// kSize is also the step between neighbours in a mesh array. MeshTable derives its record keys
// from it, so a wrong size would make it mix up records as well as misread them.
struct MeshRecord {
    static constexpr std::size_t kSize = 20;
    static constexpr std::size_t kCommandOffset = 4, kSkinRef = 8, kNormalCount = 12;

    const std::uint8_t* at;

    std::int32_t command_offset() const { return load_i32(at + kCommandOffset); }
    std::int32_t skin_ref() const { return load_i32(at + kSkinRef); }
    // May be negative in a bad file. MeshTable::build counts such meshes apart and adds them to
    // the sum as 0, so they cannot cancel out the normals of other meshes.
    std::int32_t normal_count() const { return load_i32(at + kNormalCount); }
};
static_assert(MeshRecord::kNormalCount + 4 <= MeshRecord::kSize);

struct TextureRecord {
    static constexpr std::size_t kSize = 80;
    static constexpr std::size_t kName = 0, kNameSize = 64;
    static constexpr std::size_t kFlags = 64, kWidth = 68, kHeight = 72, kPixelOffset = 76;
    static constexpr std::size_t kPaletteSize = 768;

    const std::uint8_t* at;

    const char* name_bytes() const { return reinterpret_cast<const char*>(at + kName); }
    std::int32_t flags() const { return load_i32(at + kFlags); }
    // Widen to 64 bits before multiplying by the height: 50000 * 50000 is 2500000000, past the
    // int32 limit of 2147483647.
    std::int32_t width() const { return load_i32(at + kWidth); }
    std::int32_t height() const { return load_i32(at + kHeight); }
    // The pixel offset in the file. The texture object name is kept beside
    // the buffer (mdl::TextureNames), not stored here.
    std::int32_t pixel_offset() const { return load_i32(at + kPixelOffset); }
};
static_assert(TextureRecord::kPixelOffset + 4 == TextureRecord::kSize);

// Command stream: int16 entries. A count n (0 ends, > 0 strip, < 0 fan), then
// |n| groups of four int16: vertex index, normal index, s, t.
constexpr std::size_t kCommandEntrySize = 2;
// Four int16 of two bytes each. A strip with count 3 takes 2 + 3 * 8 = 26 bytes with its count,
// and a fan with count -4 takes 2 + 4 * 8 = 34, so the sign must be dropped before stepping to the
// next count.
constexpr std::size_t kCommandGroupSize = 8;

// Skin table: int16 texture indices, skin_family_count rows of skin_slot_count.
constexpr std::size_t kSkinEntrySize = 2;

constexpr std::size_t kVec3Size = 12;

}  // namespace mdl
