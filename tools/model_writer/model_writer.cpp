/*
 * Turns an in-memory model description into the byte images of a main file, an optional texture
 * file and numbered group files, then writes them to disk. Space is reserved at the end of a
 * growing byte vector and filled in place through absolute offsets, so a record array stays
 * contiguous while the data it points to is appended behind it. The build step goes from bones
 * through body parts and textures to animation data, which comes last because sequence offsets in
 * the main file count from where that area starts. Failures come back as an error string, or abort
 * the process in the shorter overloads that take none.
 */
#include "tools/model_writer/model_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "model/model_format.h"
#include "model/model_loader.h"
#include "tools/common/output_file.h"

namespace model_writer {
namespace {

using Bytes = std::vector<std::uint8_t>;
using mdl::BodyPartRecord;
using mdl::BoneRecord;
using mdl::ControllerRecord;
using mdl::GroupRecord;
using mdl::MeshRecord;
using mdl::ModelHeader;
using mdl::SequenceRecord;
using mdl::SubmodelRecord;
using mdl::TextureRecord;

// Ends the process through abort, so the overloads that call it have no failure result for their
// caller to check.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "model writer: %s\n", what.c_str());
    std::abort();
}

// Returns an offset rather than a pointer because a later resize may move the buffer; offsets
// taken earlier stay valid. The new bytes are zero, and the callers rely on that for name padding,
// absent channels and short skin rows.
std::size_t grow(Bytes& b, std::size_t n) {
    std::size_t at = b.size();
    b.resize(at + n, 0);
    return at;
}

// Copies at most `field` bytes and leaves the rest as it was, which is zero after grow(). A name
// as long as the field or longer fills it with no terminating zero.
void put_name(Bytes& b, std::size_t at, const std::string& name, std::size_t field) {
    std::memcpy(b.data() + at, name.data(), name.size() < field ? name.size() : field);
}

std::size_t put_stream(Bytes& b, const std::vector<std::int16_t>& entries) {
    std::size_t at = grow(b, entries.size() * 2);
    for (std::size_t i = 0; i < entries.size(); ++i) put_i16(b, at + 2 * i, entries[i]);
    return at;
}

std::size_t put_vecs(Bytes& b, const std::vector<Vec>& v) {
    std::size_t at = grow(b, v.size() * 12);
    for (std::size_t i = 0; i < v.size(); ++i) {
        put_f32(b, at + 12 * i, v[i].x);
        put_f32(b, at + 12 * i + 4, v[i].y);
        put_f32(b, at + 12 * i + 8, v[i].z);
    }
    return at;
}

// The empty case skips memcpy because data() of an empty vector may be null; the offset returned
// is then simply the current end of the buffer.
std::size_t put_bytes(Bytes& b, const std::vector<std::uint8_t>& v) {
    std::size_t at = grow(b, v.size());
    if (!v.empty()) std::memcpy(b.data() + at, v.data(), v.size());
    return at;
}

// Offsets are stored as signed 32-bit fields and the cast checks nothing, so a buffer has to stay
// below 2 GiB.
std::int32_t off(std::size_t at) { return static_cast<std::int32_t>(at); }

// Animation block of one sequence: blend arrays of AnimChannels, then the
// streams, identical streams written once. Returns the block's start.
std::size_t put_animation(Bytes& b, const Sequence& s, std::size_t bone_count, std::string& error) {
    // The records for the whole sequence are reserved first, 12 bytes per bone per animation, so
    // they sit together with the streams after them. With 2 animations and 3 bones that is 72
    // bytes; the record of animation 1, bone 2 starts at (1 * 3 + 2) * 12 = 60, and a first stream
    // at 72 gets the channel offset 12.
    std::size_t records = grow(b, s.anims.size() * bone_count * 12);
    // Maps a stream's contents to where it was written. The map lives for one call, so sharing
    // works between the bones, channels and animations of a sequence but not across sequences.
    std::map<Stream, std::size_t> written;
    for (std::size_t a = 0; a < s.anims.size(); ++a) {
        for (std::size_t i = 0; i < bone_count; ++i) {
            std::size_t record = records + (a * bone_count + i) * 12;
            // An animation may list fewer bones than the model has; the records of the missing
            // ones stay zero.
            if (i >= s.anims[a].bones.size()) continue;
            for (int c = 0; c < 6; ++c) {
                const Stream& st = s.anims[a].bones[i][c];
                // A channel without data keeps offset 0. No real stream can have that offset,
                // since streams lie behind the records.
                if (st.empty()) continue;
                auto found = written.find(st);
                std::size_t at = found != written.end() ? found->second : put_stream(b, st);
                written.emplace(st, at);
                std::size_t delta = at - record;
                // Channel offsets count from the bone's own record and are 16 bits wide, so a long
                // sequence can push a stream out of reach. The first such failure is kept in
                // `error` and the loop goes on with that channel left at 0; build() then returns
                // false.
                if (at < record || delta > 0xFFFF) {
                    if (error.empty()) {
                        error = "sequence '" + s.name + "': stream of bone " + std::to_string(i) +
                                " lies beyond its 16-bit channel offset";
                    }
                    continue;
                }
                mdl::store<std::uint16_t>(b.data() + record + 2 * c, static_cast<std::uint16_t>(delta));
            }
        }
    }
    return records;
}

// Texture records, skin table and pixels; fills the header's texture fields.
void put_textures(Bytes& b, const Model& m) {
    std::size_t textures = grow(b, m.textures.size() * TextureRecord::kSize);
    // A model with textures but no skin table gets one family that maps each slot to the texture
    // of the same index.
    std::vector<std::vector<std::int16_t>> skins = m.skins;
    if (skins.empty() && !m.textures.empty()) {
        skins.emplace_back();
        for (std::size_t i = 0; i < m.textures.size(); ++i) skins[0].push_back(static_cast<std::int16_t>(i));
    }
    std::size_t slots = 0;
    // The table is rectangular and as wide as the longest row; shorter rows are padded with the
    // zeros from grow(). Rows of 3 and 2 entries give 3 slots, so family 1 starts at byte 2 * (1 *
    // 3 + 0) = 6 of the table.
    for (auto& row : skins) slots = row.size() > slots ? row.size() : slots;
    std::size_t skin = grow(b, skins.size() * slots * 2);
    for (std::size_t f = 0; f < skins.size(); ++f) {
        for (std::size_t s = 0; s < skins[f].size(); ++s) put_i16(b, skin + 2 * (f * slots + s), skins[f][s]);
    }
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        const Texture& t = m.textures[i];
        std::size_t rec = textures + i * TextureRecord::kSize;
        put_name(b, rec, t.name, 64);
        put_i32(b, rec + TextureRecord::kFlags, t.flags);
        put_i32(b, rec + TextureRecord::kWidth, t.width);
        put_i32(b, rec + TextureRecord::kHeight, t.height);
        std::size_t pixels = put_bytes(b, t.pixels);
        // The palette goes directly behind the pixels and no offset to it is stored, so nothing
        // may be appended between the two.
        std::size_t palette = grow(b, 768);
        std::memcpy(b.data() + palette, t.palette.data(), 768);
        put_i32(b, rec + TextureRecord::kPixelOffset, off(pixels));
    }
    // These fields go into the header at the start of `b`, which must already have been reserved,
    // and the offsets count from the start of that same buffer, main or separate.
    put_i32(b, ModelHeader::kTextureCount, static_cast<std::int32_t>(m.textures.size()));
    put_i32(b, ModelHeader::kTextureOffset, m.textures.empty() ? 0 : off(textures));
    put_i32(b, ModelHeader::kSkinSlotCount, static_cast<std::int32_t>(slots));
    put_i32(b, ModelHeader::kSkinFamilyCount, static_cast<std::int32_t>(skins.size()));
    put_i32(b, ModelHeader::kSkinOffset, skins.empty() ? 0 : off(skin));
}

}  // namespace

// Each run becomes one header entry, with `valid` in the low byte and `total` in the high byte,
// followed by its values. Valid 2 and total 5 give 2 | 5 << 8 = 0x0502. Both counts must fit in a
// byte, and `valid` is not compared with the number of values.
Stream runs(const std::vector<Run>& list) {
    Stream s;
    for (const Run& r : list) {
        s.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(r.valid | (r.total << 8))));
        s.insert(s.end(), r.values.begin(), r.values.end());
    }
    return s;
}

// Splits per-frame values into runs of stored values whose last one is held for the remaining
// frames. The frames 5, 5, 5, 7 become a run with valid 1, total 3, value 5 and a run with valid
// 1, total 1, value 7. Because `total` stops at 255 to fit its byte, 300 equal frames become runs
// of 255 and 45. Empty input gives an empty stream, which put_animation() treats as a channel
// without data.
Stream compress(const std::vector<std::int16_t>& per_frame) {
    std::vector<Run> out;
    std::size_t i = 0;
    while (i < per_frame.size()) {
        Run r{0, 0, {}};
        // Take values until the next one repeats its predecessor; then hold.
        while (i < per_frame.size() && r.total < 255) {
            // The check on `valid` makes a new run take its first value unconditionally, so back()
            // has an element here and in the hold loop, and each run advances `i`.
            if (r.valid > 0 && per_frame[i] == r.values.back()) break;
            r.values.push_back(per_frame[i]);
            ++r.valid;
            ++r.total;
            ++i;
        }
        while (i < per_frame.size() && r.total < 255 && per_frame[i] == r.values.back()) {
            ++r.total;
            ++i;
        }
        out.push_back(std::move(r));
    }
    return runs(out);
}

// Returns false when `error` was set on the way; `f` then still holds the images built so far and
// should not be used as a model.
bool build(const Model& m, Files& f, std::string& error) {
    f = Files{};
    error.clear();
    Bytes& b = f.main;
    b.assign(ModelHeader::kSize, 0);
    const std::size_t bone_count = m.bones.size();

    std::size_t bones = grow(b, bone_count * BoneRecord::kSize);
    for (std::size_t i = 0; i < bone_count; ++i) {
        const Bone& bone = m.bones[i];
        std::size_t rec = bones + i * BoneRecord::kSize;
        put_name(b, rec, bone.name, 32);
        put_i32(b, rec + BoneRecord::kParent, bone.parent);
        for (int c = 0; c < 6; ++c) {
            put_i32(b, rec + BoneRecord::kControllerSlot + 4 * c, bone.controller_slot[c]);
            put_f32(b, rec + BoneRecord::kBase + 4 * c, bone.base[c]);
            put_f32(b, rec + BoneRecord::kScale + 4 * c, bone.scale[c]);
        }
    }
    put_i32(b, ModelHeader::kBoneCount, static_cast<std::int32_t>(bone_count));
    put_i32(b, ModelHeader::kBoneOffset, off(bones));

    std::size_t controllers = grow(b, m.controllers.size() * ControllerRecord::kSize);
    for (std::size_t i = 0; i < m.controllers.size(); ++i) {
        const Controller& c = m.controllers[i];
        std::size_t rec = controllers + i * ControllerRecord::kSize;
        put_i32(b, rec + ControllerRecord::kType, c.type);
        put_f32(b, rec + ControllerRecord::kStart, c.start);
        put_f32(b, rec + ControllerRecord::kEnd, c.end);
        put_i32(b, rec + ControllerRecord::kChannel, c.channel);
    }
    put_i32(b, ModelHeader::kControllerCount, static_cast<std::int32_t>(m.controllers.size()));
    put_i32(b, ModelHeader::kControllerOffset, off(controllers));

    std::int32_t group_count = m.group_count;
    // A negative count asks for it to be derived: one more than the highest group used, and at
    // least 1. Sequences in groups 0 and 2 give 3. Zero or a positive count is written as given.
    if (group_count < 0) {
        group_count = 1;
        for (const Sequence& s : m.sequences) group_count = s.group + 1 > group_count ? s.group + 1 : group_count;
    }
    // Sequence and group records are only reserved here; they are filled after the textures, once
    // the place of the animation data is known.
    std::size_t sequences = grow(b, m.sequences.size() * SequenceRecord::kSize);
    put_i32(b, ModelHeader::kSequenceCount, static_cast<std::int32_t>(m.sequences.size()));
    put_i32(b, ModelHeader::kSequenceOffset, off(sequences));
    std::size_t groups = grow(b, static_cast<std::size_t>(group_count > 0 ? group_count : 0) * GroupRecord::kSize);
    put_i32(b, ModelHeader::kGroupCount, group_count);
    put_i32(b, ModelHeader::kGroupOffset, off(groups));

    // Body parts, submodels, meshes and their arrays.
    std::size_t parts = grow(b, m.body_parts.size() * BodyPartRecord::kSize);
    put_i32(b, ModelHeader::kBodyPartCount, static_cast<std::int32_t>(m.body_parts.size()));
    put_i32(b, ModelHeader::kBodyPartOffset, off(parts));
    for (std::size_t p = 0; p < m.body_parts.size(); ++p) {
        const BodyPart& part = m.body_parts[p];
        std::size_t prec = parts + p * BodyPartRecord::kSize;
        // The part's submodel records are reserved together before any of their arrays, because a
        // reader steps through them by record size from one offset. The meshes of a submodel are
        // handled the same way.
        std::size_t subs = grow(b, part.submodels.size() * SubmodelRecord::kSize);
        put_name(b, prec, part.name, 64);
        put_i32(b, prec + BodyPartRecord::kSubmodelCount, static_cast<std::int32_t>(part.submodels.size()));
        put_i32(b, prec + BodyPartRecord::kBodyDivisor, part.body_divisor);
        put_i32(b, prec + BodyPartRecord::kSubmodelOffset, off(subs));
        for (std::size_t s = 0; s < part.submodels.size(); ++s) {
            const Submodel& sm = part.submodels[s];
            std::size_t srec = subs + s * SubmodelRecord::kSize;
            put_name(b, srec, sm.name, 64);
            std::size_t meshes = grow(b, sm.meshes.size() * MeshRecord::kSize);
            put_i32(b, srec + SubmodelRecord::kMeshCount, static_cast<std::int32_t>(sm.meshes.size()));
            put_i32(b, srec + SubmodelRecord::kMeshOffset, off(meshes));
            put_i32(b, srec + SubmodelRecord::kVertexCount, static_cast<std::int32_t>(sm.vertices.size()));
            // The inner call appends to `b` and may move its storage, but it finishes before
            // put_i32() runs, and put_i32() asks for data() afresh.
            put_i32(b, srec + SubmodelRecord::kVertexBoneOffset, off(put_bytes(b, sm.vertex_bones)));
            put_i32(b, srec + SubmodelRecord::kVertexOffset, off(put_vecs(b, sm.vertices)));
            put_i32(b, srec + SubmodelRecord::kNormalBoneOffset, off(put_bytes(b, sm.normal_bones)));
            put_i32(b, srec + SubmodelRecord::kNormalOffset, off(put_vecs(b, sm.normals)));
            for (std::size_t k = 0; k < sm.meshes.size(); ++k) {
                const Mesh& mesh = sm.meshes[k];
                std::size_t mrec = meshes + k * MeshRecord::kSize;
                put_i32(b, mrec + MeshRecord::kCommandOffset, off(put_stream(b, mesh.commands)));
                put_i32(b, mrec + MeshRecord::kSkinRef, mesh.skin_ref);
                put_i32(b, mrec + MeshRecord::kNormalCount, mesh.normal_count);
            }
        }
    }

    // A separate texture image starts with a zeroed header of its own, in which just the texture
    // and skin fields are filled. The same fields of the main header then stay 0.
    if (m.separate_textures) {
        Bytes& t = f.textures;
        grow(t, ModelHeader::kSize);
        put_textures(t, m);
    } else {
        put_textures(b, m);
    }

    // Animation data last, so a stream's successor read may meet the file's end.
    std::size_t anim_area = b.size();
    // Group 0 has its data in the main file, so its record carries the start of that area as the
    // base for the offsets of its sequences.
    if (group_count > 0) put_i32(b, groups + GroupRecord::kDataOffset, off(anim_area));
    // Indexed by group number. Entry 0 exists even when the count is 0 or 1 and stays empty, since
    // that group's data goes into the main image.
    f.groups.resize(static_cast<std::size_t>(group_count > 1 ? group_count : 1));
    for (std::size_t g = 1; g < f.groups.size(); ++g) grow(f.groups[g], 16);  // a small leading pad
    for (std::size_t i = 0; i < m.sequences.size(); ++i) {
        const Sequence& s = m.sequences[i];
        std::size_t rec = sequences + i * SequenceRecord::kSize;
        put_name(b, rec, s.name, 32);
        put_f32(b, rec + SequenceRecord::kFps, s.fps);
        put_i32(b, rec + SequenceRecord::kFrameCount, s.frame_count);
        put_i32(b, rec + SequenceRecord::kMotionFlags, s.motion_flags);
        put_i32(b, rec + SequenceRecord::kMotionBone, s.motion_bone);
        put_i32(b, rec + SequenceRecord::kBlendCount, s.blend_count);
        for (int a = 0; a < 2; ++a) {
            put_i32(b, rec + SequenceRecord::kBlendType + 4 * a, s.blend_type[a]);
            put_f32(b, rec + SequenceRecord::kBlendStart + 4 * a, s.blend_start[a]);
            put_f32(b, rec + SequenceRecord::kBlendEnd + 4 * a, s.blend_end[a]);
        }
        put_i32(b, rec + SequenceRecord::kGroup, s.group);
        std::int32_t anim_offset;
        // Offsets in a group image count from the start of that image. A group number without an
        // image, such as 0 or one past an explicit count, falls through to the main file.
        if (s.group >= 1 && static_cast<std::size_t>(s.group) < f.groups.size()) {
            anim_offset = off(put_animation(f.groups[s.group], s, bone_count, error));
        } else {
            // Made relative to the area's start: a block at 1600 with the area at 1000 is stored
            // as 600.
            anim_offset = off(put_animation(b, s, bone_count, error) - anim_area);
        }
        put_i32(b, rec + SequenceRecord::kAnimOffset, anim_offset);
    }
    return error.empty();
}

Files build(const Model& m) {
    Files f;
    std::string error;
    if (!build(m, f, error)) fail(error);
    return f;
}

// The texture file is left out when its image is empty, and group files start at number 1. A file
// that cannot be opened ends the call before commit_all() is reached.
bool write_files(const Files& f, const std::string& path, std::string& error) {
    // The names the loader looks for.
    std::vector<std::pair<const Bytes*, std::string>> parts = {{&f.main, path}};
    if (!f.textures.empty()) parts.emplace_back(&f.textures, mdl::texture_file_name(path));
    for (std::size_t g = 1; g < f.groups.size(); ++g) parts.emplace_back(&f.groups[g], mdl::group_file_name(path, int(g)));
    // Every file is written before any is put in place: a failure leaves the
    // model that was there whole, not a new main file beside old companions.
    std::vector<tools::OutputFile> outputs(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!outputs[i].open(parts[i].second, error)) return false;
        outputs[i].write(parts[i].first->data(), parts[i].first->size());
    }
    return tools::commit_all(outputs, error);
}

void write(const Files& f, const std::string& path) {
    std::string error;
    if (!write_files(f, path, error)) fail(error);
}

void write(const Model& model, const std::string& path) { write(build(model), path); }

// Appends the four entries of one vertex in the order vertex, normal, s, t. Each is narrowed to 16
// bits without a check, so the values must fit.
void push_vertex(std::vector<std::int16_t>& commands, int vertex, int normal, int s, int t) {
    commands.push_back(static_cast<std::int16_t>(vertex));
    commands.push_back(static_cast<std::int16_t>(normal));
    commands.push_back(static_cast<std::int16_t>(s));
    commands.push_back(static_cast<std::int16_t>(t));
}

// Overwrites bytes that already exist and never grows the vector: `at` plus the size of the value
// must not pass the end. The other put and get helpers below ask the same.
void put_i32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t v) {
    mdl::store<std::int32_t>(bytes.data() + at, v);
}
void put_i16(std::vector<std::uint8_t>& bytes, std::size_t at, std::int16_t v) {
    mdl::store<std::int16_t>(bytes.data() + at, v);
}
void put_f32(std::vector<std::uint8_t>& bytes, std::size_t at, float v) { mdl::store<float>(bytes.data() + at, v); }
std::int32_t get_i32(const std::vector<std::uint8_t>& bytes, std::size_t at) { return mdl::load_i32(bytes.data() + at); }

}  // namespace model_writer
