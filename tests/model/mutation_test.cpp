// Seeded damage to every model of the catalogue, through the whole path:
// load with texture upload into a real GL context, then the sweep of every
// setting through pose, lighting and drawing. Every damaged model either
// loads and draws or is refused with the "invalid model file" message (or
// "unable to open" for a companion the damage made it ask for); the
// sanitizer build turns any bad read or undefined operation into a failure.
//
// The damage is deterministic (fixed seeds): byte flips and random bytes,
// truncations, offset fields pointed past the end of their file or onto
// other records, and count fields raised past what is stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "model/model_format.h"
#include "model/texture_upload.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "tests/support/gl_context.h"
#include "tests/support/model_catalogue.h"
#include "tests/support/model_sweep.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using model_writer::get_i32;
using namespace mdl;

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A field of one file whose value locates or sizes other data.
struct Field {
    enum Kind { offset, count, channel_offset } kind;
    std::size_t file;    // index into files_of()
    std::size_t at;      // byte position of the field
    std::size_t record;  // start of the record that holds it (channel offsets count from there)
};

// The files of a built model in the order Field::file counts them: the main
// file, the texture file, then group files 1, 2, ...
std::vector<Bytes*> files_of(model_writer::Files& f) {
    std::vector<Bytes*> out{&f.main, &f.textures};
    for (std::size_t g = 1; g < f.groups.size(); ++g) out.push_back(&f.groups[g]);
    return out;
}

bool inside(const Bytes& b, std::int64_t at, std::int64_t size) {
    return at >= 0 && size >= 0 && at + size <= std::int64_t(b.size());
}

// Every offset and count field of a sound model, found by reading it as the
// loader does.
class FieldMap {
public:
    explicit FieldMap(model_writer::Files& built) : files_(files_of(built)) {
        const Bytes& m = *files_[0];
        for (std::size_t c : {ModelHeader::kBoneCount, ModelHeader::kControllerCount, ModelHeader::kSequenceCount,
                              ModelHeader::kGroupCount, ModelHeader::kTextureCount, ModelHeader::kSkinSlotCount,
                              ModelHeader::kSkinFamilyCount, ModelHeader::kBodyPartCount}) {
            add(Field::count, 0, c, 0);
        }
        for (std::size_t o : {ModelHeader::kBoneOffset, ModelHeader::kControllerOffset, ModelHeader::kSequenceOffset,
                              ModelHeader::kGroupOffset, ModelHeader::kTextureOffset, ModelHeader::kSkinOffset,
                              ModelHeader::kBodyPartOffset}) {
            add(Field::offset, 0, o, 0);
        }
        const std::size_t tex_file = built.textures.empty() ? 0 : 1;
        if (tex_file == 1) {
            for (std::size_t c :
                 {ModelHeader::kTextureCount, ModelHeader::kSkinSlotCount, ModelHeader::kSkinFamilyCount}) {
                add(Field::count, 1, c, 0);
            }
            for (std::size_t o : {ModelHeader::kTextureOffset, ModelHeader::kSkinOffset}) add(Field::offset, 1, o, 0);
        }
        textures(tex_file);
        sequences(m);
        body_parts(m);
    }

    const std::vector<Field>& fields() const { return fields_; }

private:
    void add(Field::Kind kind, std::size_t file, std::size_t at, std::size_t record) {
        if (seen_.insert({file, at}).second) fields_.push_back({kind, file, at, record});
    }

    std::int32_t i32(std::size_t file, std::size_t at) const { return get_i32(*files_[file], at); }

    void textures(std::size_t file) {
        const std::int64_t count = i32(file, ModelHeader::kTextureCount);
        const std::int64_t offset = i32(file, ModelHeader::kTextureOffset);
        if (offset == 0 || !inside(*files_[file], offset, count * std::int64_t(TextureRecord::kSize))) return;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::size_t rec = std::size_t(offset + i * std::int64_t(TextureRecord::kSize));
            add(Field::count, file, rec + TextureRecord::kWidth, rec);
            add(Field::count, file, rec + TextureRecord::kHeight, rec);
            add(Field::offset, file, rec + TextureRecord::kPixelOffset, rec);
        }
    }

    void sequences(const Bytes& m) {
        const std::int64_t count = i32(0, ModelHeader::kSequenceCount);
        const std::int64_t offset = i32(0, ModelHeader::kSequenceOffset);
        const std::int64_t bones = i32(0, ModelHeader::kBoneCount);
        const std::int64_t group0 = i32(0, ModelHeader::kGroupOffset);
        if (inside(m, group0, GroupRecord::kSize)) {
            add(Field::offset, 0, std::size_t(group0) + GroupRecord::kDataOffset, 0);
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const std::size_t rec = std::size_t(offset + i * std::int64_t(SequenceRecord::kSize));
            add(Field::count, 0, rec + SequenceRecord::kFrameCount, rec);
            add(Field::count, 0, rec + SequenceRecord::kBlendCount, rec);
            add(Field::count, 0, rec + SequenceRecord::kGroup, rec);
            add(Field::offset, 0, rec + SequenceRecord::kAnimOffset, rec);
            const std::int64_t group = i32(0, rec + SequenceRecord::kGroup);
            const std::int64_t blends = i32(0, rec + SequenceRecord::kBlendCount);
            const std::int64_t arrays = blends == 4 ? 4 : blends > 1 ? 2 : 1;
            std::size_t file = 0;
            std::int64_t base = i32(0, rec + SequenceRecord::kAnimOffset);
            if (group == 0) {
                base += i32(0, std::size_t(group0) + GroupRecord::kDataOffset);
            } else {
                file = std::size_t(group) + 1;
            }
            if (!inside(*files_[file], base, arrays * bones * std::int64_t(AnimChannels::kSize))) continue;
            for (std::int64_t b = 0; b < arrays * bones; ++b) {
                const std::size_t channels = std::size_t(base + b * std::int64_t(AnimChannels::kSize));
                for (std::size_t c = 0; c < 6; ++c) add(Field::channel_offset, file, channels + 2 * c, channels);
            }
        }
    }

    void body_parts(const Bytes& m) {
        const std::int64_t count = i32(0, ModelHeader::kBodyPartCount);
        const std::int64_t offset = i32(0, ModelHeader::kBodyPartOffset);
        for (std::int64_t p = 0; p < count; ++p) {
            const std::size_t part = std::size_t(offset + p * std::int64_t(BodyPartRecord::kSize));
            add(Field::count, 0, part + BodyPartRecord::kSubmodelCount, part);
            add(Field::count, 0, part + BodyPartRecord::kBodyDivisor, part);
            add(Field::offset, 0, part + BodyPartRecord::kSubmodelOffset, part);
            const std::int64_t subs = i32(0, part + BodyPartRecord::kSubmodelCount);
            const std::int64_t sub_at = i32(0, part + BodyPartRecord::kSubmodelOffset);
            const std::int64_t sub_size = std::int64_t(SubmodelRecord::kSize);
            for (std::int64_t s = 0; s < subs && inside(m, sub_at, (s + 1) * sub_size); ++s) {
                const std::size_t sm = std::size_t(sub_at + s * std::int64_t(SubmodelRecord::kSize));
                add(Field::count, 0, sm + SubmodelRecord::kMeshCount, sm);
                add(Field::count, 0, sm + SubmodelRecord::kVertexCount, sm);
                for (std::size_t o :
                     {SubmodelRecord::kMeshOffset, SubmodelRecord::kVertexBoneOffset, SubmodelRecord::kVertexOffset,
                      SubmodelRecord::kNormalBoneOffset, SubmodelRecord::kNormalOffset}) {
                    add(Field::offset, 0, sm + o, sm);
                }
                const std::int64_t meshes = i32(0, sm + SubmodelRecord::kMeshCount);
                const std::int64_t mesh_at = i32(0, sm + SubmodelRecord::kMeshOffset);
                if (!inside(m, mesh_at, meshes * std::int64_t(MeshRecord::kSize))) continue;
                for (std::int64_t k = 0; k < meshes; ++k) {
                    const std::size_t mesh = std::size_t(mesh_at + k * std::int64_t(MeshRecord::kSize));
                    add(Field::offset, 0, mesh + MeshRecord::kCommandOffset, mesh);
                    add(Field::count, 0, mesh + MeshRecord::kNormalCount, mesh);
                    add(Field::count, 0, mesh + MeshRecord::kSkinRef, mesh);
                }
            }
        }
    }

    std::vector<Bytes*> files_;
    std::vector<Field> fields_;
    std::set<std::pair<std::size_t, std::size_t>> seen_;
};

class Damage {
public:
    Damage(model_writer::Files& files, const std::vector<Field>& fields, std::uint32_t seed)
        : files_(files_of(files)), fields_(fields), rng_(seed) {}

    // One to three changes of the kinds above.
    void apply() {
        const int changes = 1 + int(rng_() % 3);
        for (int i = 0; i < changes; ++i) {
            switch (rng_() % 8) {
            case 0: flip_bit(); break;
            case 1: random_byte(); break;
            case 2: truncate(); break;
            case 3:
            case 4: past_end(); break;
            case 5:
            case 6: onto_record(); break;
            default: raise_count(); break;
            }
        }
    }

private:
    Bytes& any_file() {
        // The main file more often: most of what is read is there.
        if (rng_() % 2 == 0) return *files_[0];
        for (;;) {
            Bytes& b = *files_[rng_() % files_.size()];
            if (!b.empty()) return b;
        }
    }

    std::uint32_t below(std::size_t n) { return n == 0 ? 0 : std::uint32_t(rng_() % n); }

    void flip_bit() {
        Bytes& b = any_file();
        if (!b.empty()) b[below(b.size())] ^= std::uint8_t(1u << (rng_() % 8));
    }

    void random_byte() {
        Bytes& b = any_file();
        if (!b.empty()) b[below(b.size())] = std::uint8_t(rng_());
    }

    void truncate() {
        Bytes& b = any_file();
        if (b.empty()) return;
        // A few bytes off the end, or anywhere.
        b.resize(rng_() % 4 == 0 ? b.size() - 1 - below(std::min<std::size_t>(b.size(), 16)) : below(b.size()));
    }

    const Field* pick(Field::Kind kind) {
        for (int tries = 0; tries < 16; ++tries) {
            const Field& f = fields_[below(fields_.size())];
            if ((f.kind == kind || (kind == Field::offset && f.kind == Field::channel_offset)) &&
                f.at + 4 <= files_[f.file]->size()) {
                return &f;
            }
        }
        return nullptr;
    }

    void put(const Field& f, std::int64_t value) {
        Bytes& b = *files_[f.file];
        if (f.kind == Field::channel_offset) {
            model_writer::put_i16(b, f.at, std::int16_t(std::uint16_t(value)));
        } else {
            model_writer::put_i32(b, f.at, std::int32_t(value));
        }
    }

    void past_end() {
        const Field* f = pick(Field::offset);
        if (!f) return;
        const std::int64_t size = std::int64_t(files_[f->file]->size());
        const std::int64_t base = f->kind == Field::channel_offset ? std::int64_t(f->record) : 0;
        const std::int64_t ends[] = {size,      size - 1, size - 2, size - 4,  size + 4,
                                     size - 12, -1,       -4,       kInt32Max, kInt32Min};
        put(*f, ends[below(std::size(ends))] - base);
    }

    // Onto the start of another record, or a field of a record onto a field of
    // another: the place where another offset points, or where another field
    // lies, less the offset of a field inside the record.
    void onto_record() {
        const Field* f = pick(Field::offset);
        const Field* other = pick(rng_() % 2 ? Field::offset : Field::count);
        if (!f || !other || other->file != f->file) return;
        const std::int64_t inner[] = {0, 4, 8, 12, 32, 64, 68, 72, 76, 80, 100, 124};
        std::int64_t target = std::int64_t(other->at);
        if (rng_() % 2) target = get_i32(*files_[other->file], other->at);
        target -= inner[below(std::size(inner))];
        if (f->kind == Field::channel_offset) target -= std::int64_t(f->record);
        put(*f, target);
    }

    void raise_count() {
        const Field* f = pick(Field::count);
        if (!f) return;
        const std::int64_t v = get_i32(*files_[f->file], f->at);
        const std::int64_t raised[] = {v + 1, v + 2, 2 * v + 1, v + 1000, 5, 33, 129, 257, 2049, kInt32Max, 0, -1};
        put(*f, raised[below(std::size(raised))]);
    }

    std::vector<Bytes*> files_;
    const std::vector<Field>& fields_;
    std::mt19937 rng_;
};

TEST(Mutation, DamagedModelsLoadAndDrawOrAreRefused) {
    ASSERT_TRUE(testgl::make_current(64, 64)) << "needs an offscreen GL context";
    // One drawing context for every round, as a viewer keeps one.
    const auto dc = std::make_unique<DrawContext>();
    mdl::GlTextureUploader uploader;
    const mdl::TextureUploader upload = mdl::gl_texture_uploader(uploader);
    int loaded = 0, refused = 0;
    std::uint32_t seed = 20261222;
    for (const catalogue::Entry& entry : catalogue::models()) {
        SCOPED_TRACE(entry.name);
        model_writer::Files pristine = entry.files;
        {
            fixture::serve(pristine, "w.mdl");
            ModelInstance m;
            const mdl::LoadError err = m.load_with("w.mdl", fixture::memory_reader, upload);
            ASSERT_FALSE(err) << err.message();
            sweep::run(m, *dc);
        }
        const FieldMap map(pristine);
        // The largest models take longer per round; every model gets many.
        const int rounds = pristine.main.size() > 100000 ? 40 : 250;
        for (int round = 0; round < rounds; ++round) {
            model_writer::Files damaged = pristine;
            Damage(damaged, map.fields(), seed++).apply();
            fixture::serve(damaged, "w.mdl");
            ModelInstance m;
            const mdl::LoadError err = m.load_with("w.mdl", fixture::memory_reader, upload);
            if (err) {
                ++refused;
                const std::string message = err.message();
                if (err.status == mdl::LoadStatus::unable_to_open) {
                    // A raised group_count, or a texture_count made 0, asks for a
                    // companion the model never had.
                    EXPECT_EQ(fixture::files.count(err.path), 0u) << "round " << round << ": " << message;
                    EXPECT_EQ(message, "unable to open " + err.path + "\n");
                } else {
                    EXPECT_EQ(err.status, mdl::LoadStatus::invalid) << "round " << round << ": " << message;
                    EXPECT_EQ(message.rfind("invalid model file " + err.path + ": ", 0), 0u) << message;
                }
                continue;
            }
            ++loaded;
            sweep::run(m, *dc);
        }
    }
    // Both outcomes occur: damage to bytes nobody reads still loads.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 1000);
}

}  // namespace
