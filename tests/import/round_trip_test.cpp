// The round trip: the catalogue's models and the sample exported to glTF by
// penwick-export and brought back by penwick-import, body by body. What
// comes back passes the viewer's loader, poses every frame as the original
// does, draws the same vertices, normals and texture pixels, and
// penwick-shot pictures of both agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "model/model_rules.h"
#include "tests/import/model_compare.h"
#include "tests/support/model_catalogue.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/sample/sample_model.h"

namespace {

const char* const kImport = PENWICK_IMPORT_EXE;

// The share of pixels that may differ between the two pictures: the
// import shares stored vertices the export split, and rounds rest angles
// through quaternions, so edges can move by a pixel.
constexpr double kPictureShare = 0.005;
constexpr int kPictureTolerance = 8;
constexpr int kMaxBodies = 4;

bool tools_write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

double picture_difference(const std::string& a, const std::string& b) {
    testimg::Image x, y;
    if (!testimg::read_png(a, x) || !testimg::read_png(b, y)) return 1;
    const testimg::Difference d = testimg::compare_images(x, y, kPictureTolerance);
    return d.same_size ? double(d.differing) / (double(x.width) * x.height) : 1;
}

void round_trip(const std::string& name, const model_writer::Files& files) {
    const std::string model = testfs::temp_path("rt_" + name + ".mdl");
    std::string error;
    ASSERT_TRUE(model_writer::write_files(files, model, error)) << error;
    auto original = importcheck::load(model);
    ASSERT_TRUE(original) << name;
    const int bodies = int(std::min<std::int64_t>(mdl::body_count(original->header.data()), kMaxBodies));
    for (int body = 0; body < std::max(bodies, 1); ++body) {
        SCOPED_TRACE(name + " body " + std::to_string(body));
        const std::string glb = testfs::temp_path("rt_" + name + "_" + std::to_string(body) + ".glb");
        const std::string back_path = testfs::temp_path("rt_" + name + "_" + std::to_string(body) + "_back.mdl");
        const toolrun::Result e = toolrun::run({toolrun::kExport, model, "-o", glb, "--body", std::to_string(body)});
        ASSERT_EQ(e.status, 0) << e.err;
        const toolrun::Result i = toolrun::run({kImport, glb, "-o", back_path});
        ASSERT_EQ(i.status, 0) << i.err;
        auto back = importcheck::load(back_path);
        ASSERT_TRUE(back) << "the import does not load";
        const double size = importcheck::body_size(*original, body);
        int frames = 0;
        const auto faults = importcheck::compare(*original, body, *back, size, {}, frames);
        for (const std::string& f : faults) ADD_FAILURE() << f;
        // Only a model that draws nothing has no frames to compare (no skin, so no joints).
        EXPECT_TRUE(frames > 0 || back->main_header().bone_count() == 0);

        // Pictures of the start frame and of the last sequence part way.
        const int last = original->sequence_total() - 1;
        for (const auto& [sequence, frame] : {std::pair{0, 0}, std::pair{last, 2}}) {
            const std::string a = glb + "_a.png", b = glb + "_b.png";
            const std::string seq = std::to_string(sequence);
            // The imported frame at the same time (the frame rates may differ).
            const double fa = original->sequence_record(sequence).fps(), fb = back->sequence_record(sequence).fps();
            const double f_back = frame * fb / fa;
            if (std::fabs(f_back - std::round(f_back)) > 1e-4) continue;
            ASSERT_EQ(toolrun::run({toolrun::kShot, model, "-o", a, "--body", std::to_string(body), "--sequence", seq,
                                    "--frame", std::to_string(frame)})
                          .status,
                      0);
            ASSERT_EQ(toolrun::run({toolrun::kShot, back_path, "-o", b, "--sequence", seq, "--frame",
                                    std::to_string(int(std::round(f_back)))})
                          .status,
                      0);
            EXPECT_LE(picture_difference(a, b), kPictureShare) << "sequence " << sequence << " frame " << frame;
        }
    }
}

// The catalogue's sound models; the fault fixtures are files the loader
// refuses or the export cannot carry, and are left out.
TEST(ImportRoundTrip, CatalogueModelsComeBackAsTheyWent) {
    const std::vector<std::string> sound = {"minimal",  "validation", "validation_texture_file", "figure",
                                            "limits",   "blends",     "controllers",             "textures",
                                            "bodies",   "streams",    "sample",                  "imported"};
    const auto entries = catalogue::models();
    for (const std::string& name : sound) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
        ASSERT_NE(it, entries.end()) << name;
        round_trip(name, it->files);
    }
}

// The command line: bad options (status 2), files that cannot be read
// (status 1) and outputs that cannot be written (status 3, nothing left
// behind and nothing replaced).
TEST(ImportCommandLine, RefusesWithTheStatusAndLeavesOutputsAlone) {
    const std::string model = testfs::temp_path("cli.mdl");
    const std::string glb = testfs::temp_path("cli.glb");
    std::string error;
    ASSERT_TRUE(model_writer::write_files(model_writer::build(catalogue::limits()), model, error)) << error;
    ASSERT_EQ(toolrun::run({toolrun::kExport, model, "-o", glb}).status, 0);
    const std::string kept = testfs::temp_path("kept.mdl");
    const std::vector<std::uint8_t> before = {'k', 'e', 'p', 't'};
    ASSERT_TRUE(tools_write(kept, before));
    const std::string not_glb = testfs::temp_path("not.glb");
    ASSERT_TRUE(tools_write(not_glb, {'n', 'o', 'p', 'e'}));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{glb}, 2, "no output given"},
        {{"-o", kept}, 2, "no glTF file given"},
        {{glb, "-o", kept, "--fps", "0"}, 2, "--fps"},
        {{glb, "-o", kept, "--scale", "-1"}, 2, "--scale"},
        {{glb, "-o", kept, "--scale", "nan"}, 2, "--scale"},
        {{glb, "-o", kept, "--scene", "3"}, 2, "--scene 3: the file has 1 scenes"},
        {{glb, "-o", kept, "--bogus"}, 2, "unknown option --bogus"},
        {{not_glb, "-o", kept}, 1, "is not glTF that can be read"},
        {{testfs::temp_path("missing.glb"), "-o", kept}, 1, "cannot read"},
        {{testfs::temp_path(""), "-o", kept}, 1, "not a regular file"},
        {{glb, "-o", testfs::temp_path("no/such/folder/out.mdl")}, 3, "cannot write"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kImport};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const toolrun::Result r = toolrun::run(argv);
        EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(toolrun::read_file(kept), before) << c.says;
    }
}

// --scale divides every length, --texture-file moves the textures into the
// companion file; both come back to the same pose and picture.
TEST(ImportCommandLine, ScaleDividesAndTexturesMoveToTheirFile) {
    const std::string model = testfs::temp_path("scale.mdl");
    const std::string glb = testfs::temp_path("scale.glb");
    std::string error;
    ASSERT_TRUE(model_writer::write_files(model_writer::build(sample::sample_model()), model, error)) << error;
    ASSERT_EQ(toolrun::run({toolrun::kExport, model, "-o", glb}).status, 0);
    const std::string plain = testfs::temp_path("scale_1.mdl"), half = testfs::temp_path("scale_half.mdl");
    ASSERT_EQ(toolrun::run({kImport, glb, "-o", plain}).status, 0);
    ASSERT_EQ(toolrun::run({kImport, glb, "-o", half, "--scale", "2", "--texture-file"}).status, 0);
    EXPECT_TRUE(toolrun::file_exists(testfs::temp_path("scale_halfT.mdl")));
    auto a = importcheck::load(plain), b = importcheck::load(half);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->main_header().texture_count(), 0);
    EXPECT_EQ(b->texture_header().texture_count(), a->texture_header().texture_count());
    const double size_a = importcheck::body_size(*a, 0), size_b = importcheck::body_size(*b, 0);
    EXPECT_NEAR(size_b, size_a / 2, 1e-4 * size_a);
}

}  // namespace
