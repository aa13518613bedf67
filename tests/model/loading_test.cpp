/*
 * Checks how the loader turns a model path into buffers, texture uploads and error lines. Models
 * come from the model writer, often with a few bytes patched or a companion removed, and are
 * served from memory or written to a temp folder. After a load the tests compare the read log,
 * what the upload hook received, the error and the buffers with the bytes that were built. The
 * served files and the read log are shared by the tests in memory, so serve() has to run before
 * each load whose reads are compared: it clears both.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "fixture_files.h"
#include "model/model_loader.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"
#include "tests/support/fault_fixtures.h"

namespace {

using fixture::reads;

// The stem is whatever remains once four characters are cut: "model" leaves "m", and "abcd" leaves
// nothing, so its texture file is just "T.mdl". The suffix brings its own lower-case ".mdl", which
// is why "m.MDL" gives "mT.mdl". Group numbers are padded to two digits: 1 becomes "01".
TEST(CompanionNames, SuffixReplacesTheLastFourCharacters) {
    struct Case {
        std::string path, texture, group1, group12;
    } cases[] = {
        {"data/walker.mdl", "data/walkerT.mdl", "data/walker01.mdl", "data/walker12.mdl"},
        {"m.MDL", "mT.mdl", "m01.mdl", "m12.mdl"},
        {"model", "mT.mdl", "m01.mdl", "m12.mdl"},  // not an extension: replaced anyway
        {"abcd", "T.mdl", "01.mdl", "12.mdl"},
        // Shorter than four characters: the suffix replaces the whole path.
        {"abc", "T.mdl", "01.mdl", "12.mdl"},
        {"", "T.mdl", "01.mdl", "12.mdl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mdl::texture_file_name(c.path), c.texture) << c.path;
        EXPECT_EQ(mdl::group_file_name(c.path, 1), c.group1) << c.path;
        EXPECT_EQ(mdl::group_file_name(c.path, 12), c.group12) << c.path;
    }
    // No fixed-size name buffer: a path far beyond 256 characters keeps its stem.
    const std::string long_path = std::string(400, 'd') + "/x.mdl";
    EXPECT_EQ(mdl::texture_file_name(long_path), std::string(400, 'd') + "/xT.mdl");
    EXPECT_EQ(mdl::group_file_name(long_path, 31), std::string(400, 'd') + "/x31.mdl");
}

// An uploader hook that records the widths it receives; the loader hands
// each call the recorder it was given.
struct Uploaded {
    std::vector<std::int32_t> widths;
    static std::int32_t record(void* user, const std::uint8_t* texture, const std::uint8_t*, const std::uint8_t*) {
        auto& self = *static_cast<Uploaded*>(user);
        self.widths.push_back(mdl::TextureRecord{texture}.width());
        // The size is taken after the push, so the first upload is named 101, the second 102. Such
        // a name cannot be mistaken for an index or a count when it turns up in texture_names.
        return 100 + std::int32_t(self.widths.size());
    }
    // The hook carries the address of this recorder, so the recorder must outlive the load it is
    // handed to.
    mdl::TextureUploader hook() { return {record, this}; }
};

// Builds the minimal model with the given textures and sequence groups. Texture t is 2 + t wide,
// so the recorded widths tell both which textures were uploaded and in what order: three textures
// give 2, 3, 4.
model_writer::Model model_with(int textures, bool separate, int groups) {
    model_writer::Model m = fixture::minimal_model();
    for (int t = 0; t < textures; ++t) m.textures.push_back(fixture::solid_texture(2 + t, 2));
    m.separate_textures = separate;
    // `groups` counts the main file as group 0. With 3, two sequences are added, in groups 1 and
    // 2, which need w01.mdl and w02.mdl; with 1 the loop adds nothing and no group file is
    // expected.
    for (int g = 1; g < groups; ++g) {
        model_writer::Sequence s = m.sequences[0];
        s.name = "group " + std::to_string(g);
        s.group = g;
        m.sequences.push_back(s);
    }
    return m;
}

// The order is main file, texture file, then groups by rising number. The texture file is opened
// when the main file counts no textures, even if it turns out to hold none itself, as the last
// case shows.
TEST(LoadOrder, ReadsCompanionsInOrderAndUploadsOneFilesTextures) {
    struct Case {
        const char* name;
        model_writer::Model model;
        std::vector<std::string> expected_reads;
        std::vector<std::int32_t> uploaded_widths;
    } cases[] = {
        {"textures in the main file, one group", model_with(2, false, 1), {"w.mdl"}, {2, 3}},
        {"texture file and three groups", model_with(3, true, 3),
         {"w.mdl", "wT.mdl", "w01.mdl", "w02.mdl"}, {2, 3, 4}},
        {"no textures anywhere", model_with(0, true, 1), {"w.mdl", "wT.mdl"}, {}},
    };
    // Serving inside the loop empties the read log, so each case sees only its own reads.
    for (Case& c : cases) {
        fixture::serve(model_writer::build(c.model), "w.mdl");
        Uploaded uploaded;
        mdl::ModelFiles files;
        mdl::LoadError err = mdl::load_model_files("w.mdl", fixture::memory_reader, uploaded.hook(), files);
        EXPECT_FALSE(err) << c.name << ": " << err.message();
        EXPECT_EQ(reads, c.expected_reads) << c.name;
        EXPECT_EQ(uploaded.widths, c.uploaded_widths) << c.name;
    }
}

// The count decides, not the offset: a main file with count 0 has no textures of its own wherever
// its offset points, so the loader goes on to the texture file.
TEST(LoadOrder, NonZeroTextureOffsetWithZeroCountUploadsNothingAndReadsTheTextureFile) {
    model_writer::Files built = model_writer::build(model_with(1, true, 1));
    model_writer::put_i32(built.main, mdl::ModelHeader::kTextureOffset, 212);  // count stays 0
    fixture::serve(built, "w.mdl");
    Uploaded uploaded;
    ModelInstance mi;
    mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, uploaded.hook());
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(reads, (std::vector<std::string>{"w.mdl", "wT.mdl"}));
    EXPECT_EQ(uploaded.widths, std::vector<std::int32_t>{2});  // the texture file's one texture
    EXPECT_EQ(mi.texture_source, &mi.texture_file);
    // The name is kept for the texture file's record; the record keeps its pixel offset.
    EXPECT_EQ(mi.texture_names, std::vector<std::int32_t>{101});
    // The record is found through the header of the file the textures came from. Its pixel_offset
    // must still equal the built file's value; 101 there would mean the name had been written into
    // the buffer.
    const std::size_t record = std::size_t(mi.texture_header().texture_offset());
    EXPECT_EQ(mdl::TextureRecord{mi.texture_file.data() + record}.pixel_offset(),
              model_writer::get_i32(built.textures, record + mdl::TextureRecord::kPixelOffset));
}

// The opposite mix: a count of 2 means no texture file is looked for, while the offset of 0 means
// there is no array to upload from. The load still succeeds.
TEST(LoadOrder, ZeroTextureOffsetUploadsNothingFromTheMainFile) {
    model_writer::Files built = model_writer::build(model_with(2, false, 1));
    model_writer::put_i32(built.main, mdl::ModelHeader::kTextureOffset, 0);  // count stays 2
    fixture::serve(built, "w.mdl");
    Uploaded uploaded;
    ModelInstance mi;
    mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, uploaded.hook());
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(reads, std::vector<std::string>{"w.mdl"});
    EXPECT_TRUE(uploaded.widths.empty());
    // With the offset at 0 the two records start at the header's first byte. Records are 80 bytes
    // apart, so their pixel_offset fields lie at bytes 76 and 156, and without an upload those
    // values stand as the names.
    EXPECT_EQ(mi.texture_source, &mi.header);
    // Drawing then binds what the records over the header hold.
    EXPECT_EQ(mi.texture_names, (std::vector<std::int32_t>{model_writer::get_i32(built.main, 76),
                                                           model_writer::get_i32(built.main, 156)}));
}

TEST(LoadOrder, BuffersAreExactCopiesWithZeroPadding) {
    model_writer::Files built = model_writer::build(model_with(1, false, 3));
    fixture::serve(built, "w.mdl");
    ModelInstance mi;
    ASSERT_FALSE(mi.load_with("w.mdl", fixture::memory_reader, nullptr));
    ASSERT_EQ(mi.header.size, built.main.size());
    EXPECT_TRUE(std::equal(built.main.begin(), built.main.end(), mi.header.data()));
    // group_data is indexed by group number, so entry 0 exists but stays empty, and group g is
    // compared with built.groups[g] without a shift.
    EXPECT_TRUE(mi.group_data[0].empty()) << "group 0 is the main file";
    for (int g = 1; g < 3; ++g) {
        ASSERT_EQ(mi.group_data[g].size, built.groups[g].size());
        EXPECT_TRUE(std::equal(built.groups[g].begin(), built.groups[g].end(), mi.group_data[g].data()));
        // `size` counts the file's bytes only. The padding lies behind them in the same storage,
        // which is why indexing from `size` on is valid here.
        for (std::size_t i = 0; i < mdl::kTailPadding; ++i) EXPECT_EQ(mi.group_data[g].data()[mi.group_data[g].size + i], 0);
    }
    EXPECT_TRUE(mi.group_data[3].empty());
}

// The missing file itself ends each expected list, because the memory reader logs a path before it
// looks it up. Files that would come after it must not appear.
TEST(LoadOrder, MissingCompanionStopsAfterTheFilesBeforeIt) {
    struct Case {
        const char* missing;
        std::vector<std::string> expected_reads;
    } cases[] = {
        {"w.mdl", {"w.mdl"}},
        {"wT.mdl", {"w.mdl", "wT.mdl"}},
        {"w01.mdl", {"w.mdl", "wT.mdl", "w01.mdl"}},
        {"w02.mdl", {"w.mdl", "wT.mdl", "w01.mdl", "w02.mdl"}},
    };
    for (const Case& c : cases) {
        // Serving anew for each case puts back the file that the case before erased.
        fixture::serve(model_writer::build(model_with(1, true, 3)), "w.mdl");
        fixture::files.erase(c.missing);
        ModelInstance mi;
        mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, nullptr);
        EXPECT_EQ(err.status, mdl::LoadStatus::unable_to_open) << c.missing;
        // The error names the companion that could not be opened, not the model path that was
        // asked for.
        EXPECT_EQ(err.path, c.missing);
        EXPECT_EQ(err.message(), std::string("unable to open ") + c.missing + "\n");
        EXPECT_EQ(reads, c.expected_reads) << c.missing;
    }
}

TEST(LoadOrder, AnInvalidMainFileOpensNoCompanionAndUploadsNothing) {
    // The model has a texture and a second group on purpose: a loader that validated too late
    // would show an upload or a read of w01.mdl.
    model_writer::Model m = model_with(1, false, 2);
    // The minimal model has one bone, so this one is bone 1, and its parent may only be -1 or 0.
    m.bones.push_back({"late", 5});
    fixture::serve(model_writer::build(m), "w.mdl");
    Uploaded uploaded;
    ModelInstance mi;
    mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, uploaded.hook());
    EXPECT_EQ(err.status, mdl::LoadStatus::invalid);
    EXPECT_EQ(err.message(), "invalid model file w.mdl: bone 1: parent 5 is not -1 or an earlier bone\n");
    EXPECT_EQ(reads, std::vector<std::string>{"w.mdl"});
    EXPECT_TRUE(uploaded.widths.empty());
    EXPECT_TRUE(mi.header.empty()) << "a failed load leaves the instance as it was";
}

// The uploads a load makes: each record handed over and its width.
struct UploadSeen {
    std::vector<const std::uint8_t*> records;
    std::vector<std::int32_t> widths;
    static std::int32_t record(void* user, const std::uint8_t* texture, const std::uint8_t*, const std::uint8_t*) {
        auto& self = *static_cast<UploadSeen*>(user);
        self.records.push_back(texture);
        self.widths.push_back(mdl::TextureRecord{texture}.width());
        // The first upload gets the name 1. That differs from the 0 held by the fields the
        // TextureNames fixtures overlay, so a name stored in place would change a byte.
        return std::int32_t(self.records.size());
    }
    mdl::TextureUploader hook() { return {record, this}; }
};

// Texture record 0 over the header, its pixel_offset on the header's
// texture_offset (faults::texture_array_over_the_header): each upload takes
// the record validation checked, though a name stored in place there would
// move the array.
TEST(TextureUploadLoop, UploadsTheArrayThatWasValidated) {
    const model_writer::Files built = faults::texture_array_over_the_header();
    fixture::serve(built, "w.mdl");
    UploadSeen seen;
    mdl::ModelFiles files;
    mdl::LoadError err = mdl::load_model_files("w.mdl", fixture::memory_reader, seen.hook(), files);
    ASSERT_FALSE(err) << err.message();
    ASSERT_EQ(seen.records.size(), 2u);
    // The uploader gets pointers into the loaded buffer, so subtracting its start gives file
    // offsets. The records lie at 108 and 188, one 80-byte record apart.
    EXPECT_EQ(seen.records[0] - files.main.data(), 108);
    EXPECT_EQ(seen.records[1] - files.main.data(), 188);
    // The first record's width field is at 108 + 68 = 176. It overlaps other header data, so the
    // expected value is read from the built file instead of being written out.
    EXPECT_EQ(seen.widths, (std::vector<std::int32_t>{model_writer::get_i32(built.main, 176), 4}));

    // The same layout as a texture file.
    model_writer::Model main = fixture::minimal_model();
    // This leaves the main file without textures, so the loader opens wT.mdl, where the
    // overlapping layout is put below.
    main.separate_textures = true;
    model_writer::Files both = model_writer::build(main);
    both.textures = built.main;
    fixture::serve(both, "w.mdl");
    // Without a fresh recorder the second load would add to the first two records, whose pointers
    // belong to the other buffer.
    seen = UploadSeen{};
    mdl::ModelFiles from_texture_file;
    err = mdl::load_model_files("w.mdl", fixture::memory_reader, seen.hook(), from_texture_file);
    ASSERT_FALSE(err) << err.message();
    ASSERT_EQ(seen.records.size(), 2u);
    EXPECT_EQ(seen.records[0] - from_texture_file.texture_file.data(), 108);
    EXPECT_EQ(seen.records[1] - from_texture_file.texture_file.data(), 188);
}

// A texture record whose pixel_offset field is a field validation checked
// (faults::texture_over_vertex_count, texture_over_body_part_count). Storing
// the texture's name there turned a checked 0 into 1, so the vertex pass read
// wild memory and submodel selection divided by a divisor never checked.
// Names are kept beside the buffers: the buffers stay the files' bytes.
TEST(TextureNames, StoringANameChangesNoByteOfTheFile) {
    const struct {
        const char* name;
        model_writer::Files built;
    } cases[] = {
        {"pixel_offset over a submodel's vertex_count", faults::texture_over_vertex_count()},
        {"pixel_offset over the header's body_part_count", faults::texture_over_body_part_count()},
    };
    for (const auto& c : cases) {
        // Both fixtures must load without error: the overlap is accepted by validation, and the
        // test is about what happens to the bytes afterwards.
        const model_writer::Files& built = c.built;
        fixture::serve(built, "w.mdl");
        UploadSeen seen;
        ModelInstance mi;
        const mdl::LoadError err = mi.load_with("w.mdl", fixture::memory_reader, seen.hook());
        ASSERT_FALSE(err) << c.name << ": " << err.message();
        ASSERT_EQ(seen.records.size(), 1u) << c.name;
        EXPECT_EQ(mi.texture_names, std::vector<std::int32_t>{1}) << c.name;
        ASSERT_TRUE(std::equal(built.main.begin(), built.main.end(), mi.header.data())) << c.name;
        // What drawing reads: no part, or a part whose submodel has no vertices.
        mi.compute_pose();
        mi.select_submodel(0);
        // In the second case the count is the overlaid field and stays 0, so selecting part 0 is
        // all there is to try. Only a model with a part goes on to the vertex pass.
        if (mi.main_header().body_part_count() > 0) {
            ASSERT_EQ(mi.submodel.vertex_count(), 0) << c.name;
            // Static storage keeps the context off the stack.
            static DrawContext dc;
            transform_vertices(mi, dc);
        }
    }
}

// Wraps the memory reader to act like a disk read that ended early. It returns true, since the
// file did open, and reports the shortage through short_read. `user` is passed on, so it must
// point to a MemoryFiles.
bool short_reader(void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
    if (!fixture::read_memory(user, path, out, short_read)) return false;
    // The full size has to be saved before `size` is cut to 100, or the message would give 100 for
    // both counts.
    out.expected_size = out.size;
    out.size = 100;
    short_read = true;
    return true;
}

TEST(DiskReader, ShortReadIsReportedWithTheByteCounts) {
    model_writer::Files built = model_writer::build(fixture::minimal_model());
    fixture::serve(built, "w.mdl");
    mdl::ModelFiles files;
    mdl::LoadError err = mdl::load_model_files("w.mdl", mdl::FileReader{short_reader, &fixture::served}, nullptr, files);
    EXPECT_EQ(err.status, mdl::LoadStatus::invalid);
    EXPECT_EQ(err.reason, "read 100 of its " + std::to_string(built.main.size()) + " bytes");
}

TEST(DiskReader, ReadsWholeFilesAndPads) {
    const std::string path = testfs::temp_path("bytes.bin");
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(std::uint8_t(i * 7 + 1));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    mdl::FileBuffer b;
    // Starts out true so that the check below fails unless the reader clears it.
    bool short_read = true;
    ASSERT_TRUE(mdl::read_disk_file(nullptr, path, b, short_read));
    EXPECT_FALSE(short_read);
    ASSERT_EQ(b.size, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.data()));
    ASSERT_EQ(b.storage.size(), bytes.size() + mdl::kTailPadding);
    for (std::size_t i = 0; i < mdl::kTailPadding; ++i) EXPECT_EQ(b.data()[b.size + i], 0);

    EXPECT_FALSE(mdl::read_disk_file(nullptr, testfs::temp_path("absent.mdl"), b, short_read));

    // A directory opens but cannot be read: refused as invalid, not a crash.
    const std::string dir = testfs::temp_path("folder.mdl");
    ::mkdir(dir.c_str(), 0755);
    ModelInstance mi;
    mdl::LoadError err = mi.load_with(dir, mdl::read_disk_file, nullptr);
    EXPECT_NE(err.status, mdl::LoadStatus::ok) << err.message();
}

// The line the viewer prints before it exits with status 1 (its own test
// checks the printing and the status).
TEST(LoadFromDisk, FailuresGiveTheViewersLine) {
    const std::string dir = testfs::temp_path("disk");
    ::mkdir(dir.c_str(), 0755);
    const std::string good = dir + "/good.mdl", gap = dir + "/gap.mdl", bad = dir + "/bad.mdl";
    const std::string bare = dir + "/bare.mdl";
    // Textures in a texture file that holds none: nothing needs a GL context.
    model_writer::write(model_with(0, true, 3), good);
    model_writer::write(model_with(0, true, 3), gap);
    // The whole set is written first and one file then removed, so everything before the gap loads
    // and the error must name gap02.mdl.
    std::remove(mdl::group_file_name(gap, 2).c_str());
    model_writer::write(model_with(0, true, 3), bare);
    std::remove(mdl::texture_file_name(bare).c_str());
    model_writer::Model broken = model_with(0, true, 1);
    broken.body_parts.push_back(fixture::triangle_part());
    // Body selection divides by this value, so validation has to refuse 0 before any part is
    // selected.
    broken.body_parts[0].body_divisor = 0;
    model_writer::write(broken, bad);

    struct Case {
        std::string path;
        mdl::LoadStatus status;
        std::string out;
    } cases[] = {
        {good, mdl::LoadStatus::ok, ""},
        {dir + "/missing.mdl", mdl::LoadStatus::unable_to_open, "unable to open " + dir + "/missing.mdl\n"},
        {gap, mdl::LoadStatus::unable_to_open, "unable to open " + dir + "/gap02.mdl\n"},
        {bare, mdl::LoadStatus::unable_to_open, "unable to open " + dir + "/bareT.mdl\n"},
        {bad, mdl::LoadStatus::invalid, "invalid model file " + bad + ": body part 0: body_divisor 0 is not above 0\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a new instance, so nothing from an earlier load can affect the outcome.
        auto mi = std::make_unique<ModelInstance>();
        mdl::GlTextureUploader uploader;
        const mdl::LoadError err = mi->load(c.path, uploader);
        EXPECT_EQ(err.status, c.status) << c.path;
        EXPECT_EQ(err ? err.message() : "", c.out) << c.path;
    }
}

// Files on both sides of the 2 MiB size from which buffers are huge-page
// aligned mappings: every byte arrives and the padding is zero, although the
// memory is not zeroed before the read. Freed buffers full of 0xFF come
// first, so memory handed out again is not zero by chance.
TEST(DiskReader, ReadsFilesOfEverySizeWhole) {
    const std::size_t mib = std::size_t(1) << 20;
    // 0 and 3 cover an empty and a tiny file. The storage is the file plus its padding, so sizes a
    // few bytes short of 2 MiB are tried as well as 2 MiB itself. The last size is not a whole
    // number of 4 KiB pages.
    for (const std::size_t size : {std::size_t(0), std::size_t(3), 2 * mib - 9, 2 * mib - 8, 2 * mib, 5 * mib + 4099}) {
        { mdl::FileBytes dirty(size + mdl::kTailPadding, 0xFF); }
        const std::string path = testfs::temp_path("sized.bin");
        std::vector<std::uint8_t> bytes(size);
        // Takes bits 13 to 20 of the product: byte 0 is 0, byte 1 is 187. Unlike i * 7 + 1, this
        // does not repeat every 256 bytes, so a block that landed at the wrong offset would show.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 2654435761u) >> 13);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        // An empty vector's data() may be null, so nothing is written for size 0. The file still
        // exists, and reading it must succeed and yield only padding.
        if (size) std::fwrite(bytes.data(), 1, size, f);
        std::fclose(f);

        mdl::FileBuffer b;
        bool short_read = true;
        ASSERT_TRUE(mdl::read_disk_file(nullptr, path, b, short_read)) << size;
        EXPECT_FALSE(short_read) << size;
        ASSERT_EQ(b.size, size);
        ASSERT_EQ(b.storage.size(), size + mdl::kTailPadding);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.data())) << size;
        for (std::size_t i = 0; i < mdl::kTailPadding; ++i) EXPECT_EQ(b.data()[size + i], 0) << size << " + " << i;
    }
}

}  // namespace
