// How the tools fail: a model the viewer refuses gives the viewer's own
// message and status, bad options give a message on standard error and
// status 2, and --help answers on standard output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/model_format.h"
#include "model/model_loader.h"
#include "tests/support/figure_model.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace {

using toolrun::run;

// Writes the sample under `name` and lets `spoil` damage the written files.
std::string spoiled_sample(const std::string& name, void (*spoil)(const std::string& path)) {
    // The damage comes after writing, so the model starts out whole and differs only in what spoil
    // changes. Being a plain function pointer, spoil cannot capture anything; it gets the main
    // file's path and works out the companions' names from that.
    const std::string path = testfs::temp_path(name);
    model_writer::write(sample::sample_model(), path);
    spoil(path);
    return path;
}

// Replaces the whole file. Opening with "wb" empties it first, so a shorter vector really leaves a
// shorter file, which the halved group file below depends on.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The expected text is not written out here: the loader is run on the same damaged files, and each
// tool and the viewer must print its message exactly.
TEST(ToolErrors, BadFilesGetTheViewersMessageAndStatus) {
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing model", testfs::temp_path("no_such_model.mdl")},
        {"missing texture file",
         spoiled_sample("no_textures.mdl",
                        [](const std::string& p) { std::remove(mdl::texture_file_name(p).c_str()); })},
        {"missing group file",
         spoiled_sample("no_group.mdl", [](const std::string& p) { std::remove(mdl::group_file_name(p, 1).c_str()); })},
        {"truncated header",
         [] {
             std::string p = testfs::temp_path("truncated.mdl");
             shellfix::write_truncated_model(p);
             return p;
         }()},
        {"bone array past the end", spoiled_sample("bones_past_end.mdl",
                                                   [](const std::string& p) {
                                                       std::vector<std::uint8_t> bytes = toolrun::read_file(p);
                                                       // The array starts 8 bytes before the end, so its
                                                       // offset is within the file while its first record
                                                       // already runs out of it. In a file of 1000 bytes
                                                       // the offset becomes 992.
                                                       model_writer::put_i32(
                                                           bytes, mdl::ModelHeader::kBoneOffset,
                                                           static_cast<std::int32_t>(bytes.size()) - 8);
                                                       write_bytes(p, bytes);
                                                   })},
        {"stream past its group file", spoiled_sample("short_group.mdl",
                                                      [](const std::string& p) {
                                                          std::vector<std::uint8_t> bytes =
                                                              toolrun::read_file(mdl::group_file_name(p, 1));
                                                          // The main file is left alone, so its offsets still
                                                          // point into the half that is cut away.
                                                          bytes.resize(bytes.size() / 2);
                                                          write_bytes(mdl::group_file_name(p, 1), bytes);
                                                      })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mdl::ModelFiles files;
        mdl::LoadError expected = mdl::load_model_files(c.path, mdl::read_disk_file, nullptr, files);
        // Without an error from the loader there is no message to compare the tools with, so the
        // test stops.
        ASSERT_TRUE(expected) << "the loader accepts it";
        const std::string message = expected.message();
        // The report tool is run twice because asking for JSON and a pose must not change how a
        // refused model is reported.
        std::vector<std::vector<std::string>> commands = {
            {toolrun::kInfo, c.path},
            {toolrun::kInfo, c.path, "--json", "--pose", "0", "0"},
            {toolrun::kShot, c.path, "-o", testfs::temp_path("never.png")},
            {toolrun::kExport, c.path, "-o", testfs::temp_path("never.glb")},
        };
        // The viewer itself, for the same files (with a display for its window).
        commands.push_back({toolrun::kWithXvfb, toolrun::kViewer, c.path});
        for (const auto& args : commands) {
            toolrun::Result r = run(args);
            EXPECT_EQ(r.status, 1) << args[0];
            // A refused model is reported on standard output with status 1, while bad options go
            // to standard error with status 2. Equality also means that nothing else is printed
            // around the message.
            EXPECT_EQ(r.out, message) << args[0];
        }
        // All cases share these two output names, so they are checked after each case and a
        // leftover is traced to the model that caused it.
        EXPECT_FALSE(toolrun::file_exists(testfs::temp_path("never.png")));
        EXPECT_FALSE(toolrun::file_exists(testfs::temp_path("never.glb")));
    }
}

TEST(ToolErrors, BadOptionsSayWhatIsWrongWithStatusTwo) {
    const std::string& model = toolrun::sample_path();
    // The refused commands share these names, and the checks after the loop look for them once,
    // when all the commands have run.
    const std::string png = testfs::temp_path("bad_option.png");
    const std::string glb = testfs::temp_path("bad_option.glb");
    const std::string webp = testfs::temp_path("bad_option.webp");
    // Each row is a command and a piece of the error it must give; a piece may stop short where a
    // path follows. Several rows sit on a limit: the sample has 5 sequences and 4 bodies, so index
    // 5 and body 4 are the first ones refused, and 0 and 101 lie just outside the rates 1 to 100.
    // The texts nan and inf are numbers to the C parsing functions, and 1e999 overflows to
    // infinity, so parsing alone would not refuse them. 3x and 2m begin with a number but do not
    // end with it.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{toolrun::kInfo}, "no model file given"},
        {{toolrun::kInfo, model, "--colour"}, "unknown option '--colour'"},
        {{toolrun::kInfo, model, model}, "one model at a time"},
        {{toolrun::kInfo, model, "--pose", "walk"}, "--pose needs a sequence and a frame"},
        {{toolrun::kInfo, model, "--pose", "walk", "-1"}, "is not a number of at least 0"},
        {{toolrun::kInfo, model, "--pose", "walk", "3x"}, "is not a number of at least 0"},
        {{toolrun::kInfo, model, "--pose", "walk", "nan"}, "is not a number of at least 0"},
        {{toolrun::kInfo, model, "--pose", "dance", "1"}, "no sequence 'dance'"},
        {{toolrun::kInfo, model, "--pose", "5", "1"}, "no sequence '5'"},
        {{toolrun::kShot, model}, "no output given"},
        {{toolrun::kShot, "-o", png}, "no model file given"},
        {{toolrun::kShot, model, "-o"}, "-o needs a file name"},
        {{toolrun::kShot, model, "-o", png, "--size", "0", "10"}, "--size needs a width and a height"},
        {{toolrun::kShot, model, "-o", png, "--size", "100"}, "--size needs a width and a height"},
        {{toolrun::kShot, model, "-o", png, "--size", "5000", "10"}, "--size needs a width and a height"},
        {{toolrun::kShot, model, "-o", png, "--frame", "-2"}, "--frame needs a number of at least 0"},
        {{toolrun::kShot, model, "-o", png, "--body", "4"}, "--body: 4 is not below the model's 4 bodies"},
        {{toolrun::kShot, model, "-o", png, "--body", "-1"}, "--body needs a whole number of at least 0"},
        {{toolrun::kShot, model, "-o", png, "--sequence", "run"}, "no sequence 'run'"},
        {{toolrun::kShot, model, "-o", png, "--turn", "10"}, "--turn needs two angles"},
        {{toolrun::kShot, model, "-o", png, "--zoom", "2"}, "unknown option '--zoom'"},
        {{toolrun::kShot, model, "-o", png, "--animate"}, "--animate writes .webp or .gif files, not '"},
        {{toolrun::kShot, model, "-o", webp + ".png", "--animate"}, "--animate writes .webp or .gif files"},
        {{toolrun::kShot, model, "-o", webp, "--animate", "--fps", "0"}, "--fps needs a number from 1 to 100"},
        {{toolrun::kShot, model, "-o", webp, "--animate", "--fps", "101"}, "--fps needs a number from 1 to 100"},
        {{toolrun::kShot, model, "-o", webp, "--animate", "--fps", "ten"}, "--fps needs a number from 1 to 100"},
        {{toolrun::kShot, model, "-o", webp, "--fps", "10"}, "--fps goes with --animate"},
        {{toolrun::kShot, model, "-o", webp, "--animate", "--frame", "3"}, "--frame and --animate do not go together"},
        {{toolrun::kShot, model, "-o", png, "--gl"}, "--gl needs egl or glx"},
        {{toolrun::kShot, model, "-o", png, "--gl", "vulkan"}, "--gl needs egl or glx"},
        {{toolrun::kExport, model}, "no output given (-o OUT.glb)"},
        {{toolrun::kExport, "-o", glb}, "no model file given"},
        {{toolrun::kExport, model, "-o"}, "-o needs a file name"},
        {{toolrun::kExport, model, "-o", glb, "--sequence"}, "--sequence needs an index or a name"},
        {{toolrun::kExport, model, "-o", glb, "--sequence", "walk", "--sequence", "run"}, "no sequence 'run'"},
        {{toolrun::kExport, model, "-o", glb, "--sequence", "5"}, "no sequence '5' (the model has 5)"},
        {{toolrun::kExport, model, "-o", glb, "--sequence", "-1"}, "no sequence '-1'"},
        {{toolrun::kExport, model, "-o", glb, "--body", "4"}, "--body: 4 is not below the model's 4 bodies"},
        {{toolrun::kExport, model, "-o", glb, "--body", "-1"}, "--body needs a whole number of at least 0"},
        {{toolrun::kExport, model, "-o", glb, "--body", "1.5"}, "--body needs a whole number of at least 0"},
        {{toolrun::kExport, model, "-o", glb, "--frame", "2"}, "unknown option '--frame'"},
        {{toolrun::kExport, model, "-o", glb, "--scale"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "0"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "-2"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "inf"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "nan"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "1e999"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--scale", "2m"}, "--scale needs a positive number"},
        {{toolrun::kExport, model, "-o", glb, "--sampler"}, "--sampler needs linear or nearest"},
        {{toolrun::kExport, model, "-o", glb, "--sampler", "cubic"}, "--sampler needs linear or nearest"},
    };
    for (const auto& c : cases) {
        // The joined command line goes into the trace, since many rows expect the same message and
        // would be hard to tell apart.
        std::string line;
        for (const auto& a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        toolrun::Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Besides naming the mistake, each error must point the user to --help.
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(toolrun::file_exists(png));
    EXPECT_FALSE(toolrun::file_exists(glb));
    EXPECT_FALSE(toolrun::file_exists(webp));
}

TEST(ToolErrors, ShotWithoutAContextOrAWritableOutputEndsWithStatusThree) {
    const std::string& model = toolrun::sample_path();
    const std::string png = testfs::temp_path("no_display.png");
    // GLX asked for with no display: an empty DISPLAY names no server (a
    // number such as :9999 might be served), and EGL is not tried instead.
    toolrun::Result r = run({toolrun::kShot, model, "-o", png, "--gl", "glx"}, {"DISPLAY="});
    // Status 3 is for a run whose options and model are fine but which cannot do its work, as
    // opposed to 1 for a refused model and 2 for bad options.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot open the X display"), std::string::npos) << r.err;
    EXPECT_FALSE(toolrun::file_exists(png));

    // One still picture and both animated formats, as each must report the failure. The low rate
    // and the 32 by 32 size keep the animations small.
    const struct {
        const char* out;
        std::vector<std::string> options;
    } unwritable[] = {
        {"no_such_dir/out.png", {}},
        {"no_such_dir/out.webp", {"--animate", "--sequence", "walk", "--fps", "2", "--size", "32", "32"}},
        {"no_such_dir/out.gif", {"--animate", "--sequence", "walk", "--fps", "2", "--size", "32", "32"}},
    };
    for (const auto& u : unwritable) {
        // The folder in the path is never made, so the output file cannot be created.
        std::vector<std::string> args{toolrun::kShot, model, "-o", testfs::temp_path(u.out)};
        args.insert(args.end(), u.options.begin(), u.options.end());
        r = run(args);
        EXPECT_EQ(r.status, 3) << u.out;
        EXPECT_NE(r.err.find("cannot write " + testfs::temp_path(u.out)), std::string::npos) << r.err;
    }
}

// The bodies count is taken in 64 bits for every tool: a last body part of 4
// submodels with divisor 2^30 spans 2^32 bodies (a 32-bit product overflows).
TEST(ToolErrors, BodyCountBeyondThirtyTwoBits) {
    model_writer::Model model = shellfix::figure_model();
    model_writer::BodyPart& last = model.body_parts.back();
    // The part gets exactly 4 submodels, any added ones being copies of the first, so that each
    // choice has something valid to draw.
    last.submodels.resize(4, last.submodels.front());
    last.body_divisor = 1 << 30;
    const std::string path = testfs::temp_path("many_bodies.mdl");
    model_writer::write(model, path);

    toolrun::Result r = run({toolrun::kInfo, path});
    ASSERT_EQ(r.status, 0) << r.err;
    // 4 times 1073741824 is 4294967296, which would wrap to 0 in 32 bits. The text report and the
    // JSON below are checked separately.
    EXPECT_NE(r.out.find("(bodies 4294967296)"), std::string::npos) << r.out;
    r = run({toolrun::kInfo, path, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"bodies\": 4294967296"), std::string::npos) << r.out;
    const std::string png = testfs::temp_path("many_bodies.png");
    // The largest signed 32-bit number is a valid body here, being below 2^32. The last part then
    // shows submodel 2147483647 / 2^30 % 4 = 1. Had the count wrapped to 0, the option would be
    // refused as not below it.
    r = run({toolrun::kShot, path, "-o", png, "--size", "32", "32", "--body", "2147483647"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(toolrun::file_exists(png));
}

// A model whose group_count is 0 still finds its main-file animations
// through group record 0, for the report as for the pose: the bone list is
// the same as with group_count 1, and the turning bone is listed as animated.
TEST(ToolErrors, GroupCountZeroReportsTheSameAnimatedChannels) {
    const model_writer::Files built = model_writer::build(shellfix::figure_model());
    // A copy with one header field changed: the group record itself stays in the bytes, and only
    // the count says that there is none.
    model_writer::Files zero = built;
    model_writer::put_i32(zero.main, mdl::ModelHeader::kGroupCount, 0);
    const std::string one_path = testfs::temp_path("groups_one.mdl"), zero_path = testfs::temp_path("groups_zero.mdl");
    model_writer::write(built, one_path);
    model_writer::write(zero, zero_path);
    // Cuts the report from the bones heading up to the controllers heading, and gives an empty
    // string if either is missing. Whole reports cannot be compared, because the group count
    // printed elsewhere differs.
    const auto bones_section = [](const std::string& text) {
        const std::size_t from = text.find("bones: "), to = text.find("controllers: ");
        return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
    };
    const toolrun::Result one = run({toolrun::kInfo, one_path});
    const toolrun::Result none = run({toolrun::kInfo, zero_path});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(none.status, 0) << none.err;
    // Shows that the changed count reached the tool; otherwise the comparison below would set two
    // equal models against each other.
    EXPECT_NE(none.out.find("sequences: 3 (groups 0)"), std::string::npos) << none.out;
    // This also rules out an empty section, so the equality below cannot hold merely because both
    // headings were missing.
    EXPECT_NE(bones_section(none.out).find("animated rz"), std::string::npos) << none.out;
    EXPECT_EQ(bones_section(none.out), bones_section(one.out));
}

// penwick-sample says which file it cannot write and why, and ends with
// status 3, for the main file and for a companion alike.
TEST(ToolErrors, SampleReportsAnUnwritableOutput) {
    // The main file's own name stays free, so this case fails at the companion and the message
    // must name that file, not the one given on the command line.
    const std::string blocked = testfs::temp_path("blocked.mdl");
    // A directory where the texture companion should go.
    ::mkdir(mdl::texture_file_name(blocked).c_str(), 0755);
    // Confirms that the directory is in place, as the result of mkdir is not looked at.
    ASSERT_TRUE(toolrun::file_exists(mdl::texture_file_name(blocked)));
    // The two ways to fail give different system messages: a missing folder on the way to the main
    // file, and a directory where a file should be opened.
    const struct {
        std::string path, says;
    } cases[] = {
        {testfs::temp_path("no_such_dir/sample.mdl"),
         "penwick-sample: cannot write " + testfs::temp_path("no_such_dir/sample.mdl") + ": No such file or directory"},
        {blocked, "penwick-sample: cannot write " + mdl::texture_file_name(blocked) + ": Is a directory"},
    };
    for (const auto& c : cases) {
        toolrun::Result r = run({toolrun::kSample, c.path});
        EXPECT_EQ(r.status, 3) << c.path;
        // Equality, not a search: the single line with its newline must be all that the tool
        // prints.
        EXPECT_EQ(r.err, c.says + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// glTF holds finite numbers only: a model the viewer loads whose rest pose,
// vertices or pose are not finite is refused with status 3 and the part
// named, and nothing is written.
TEST(ToolErrors, ExportRefusesValuesThatAreNotFinite) {
    // Each spoil changes the model before it is written, and says holds the place the export must
    // name, counted from 0 as in the code. The first two put the bad value straight into the file.
    // In the third the stored scale is still finite and only the pose worked out from it is not,
    // so looking at the file's numbers would not find it.
    const struct {
        const char* name;
        void (*spoil)(model_writer::Model&);
        const char* says;
    } cases[] = {
        {"nan_base", [](model_writer::Model& m) { m.bones[0].base[1] = NAN; }, "bone 0's rest pose"},
        {"inf_vertex", [](model_writer::Model& m) { m.body_parts[1].submodels[0].vertices[2].z = INFINITY; },
         "a vertex of part 1 submodel 0"},
        // 630 hundredths times a scale near the float limit overflows.
        {"overflow", [](model_writer::Model& m) { m.bones[0].scale[5] = 3e38f; }, "bone 0's pose in sequence 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model_writer::Model model = shellfix::figure_model();
        // A fresh figure is built for every case, so one case's damage does not carry over to the
        // next.
        c.spoil(model);
        const std::string path = testfs::temp_path(std::string(c.name) + ".mdl");
        const std::string glb = testfs::temp_path(std::string(c.name) + ".glb");
        model_writer::write(model, path);
        // With the loader accepting the model, the refusal below must come from the export itself.
        ASSERT_EQ(run({toolrun::kInfo, path}).status, 0);  // the viewer's loader takes it
        const toolrun::Result r = run({toolrun::kExport, path, "-o", glb});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "");
        // The place and the reason are searched for as one string, so the message must join them
        // in this order.
        EXPECT_NE(r.err.find(std::string(c.says) + " is not a finite number"), std::string::npos) << r.err;
        EXPECT_FALSE(toolrun::file_exists(glb));
    }
}

// Asking for help is a success, so the text goes to standard output and standard error stays
// empty. The sample generator's help is covered by its own test.
TEST(ToolErrors, HelpGoesToStandardOutput) {
    for (const char* tool : {toolrun::kInfo, toolrun::kShot, toolrun::kExport}) {
        toolrun::Result r = run({tool, "--help"});
        EXPECT_EQ(r.status, 0);
        // The usage line must come first, which a search held at position 0 checks. The tool's
        // full name is left open, so one test serves all three.
        EXPECT_EQ(r.out.rfind("usage: penwick-", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace

// penwick-export ends with status 3 when its output cannot be written, and
// leaves nothing behind; it needs no display.
TEST(ToolErrors, ExportReportsAnUnwritableOutput) {
    // The failing outputs come first, then a run that works under the same conditions, which shows
    // that the path alone made the others fail.
    const std::string& model = toolrun::sample_path();
    // The name ends in .glb like a proper output, so the export can object only to its being a
    // directory.
    const std::string folder = testfs::temp_path("export_folder.glb");
    ::mkdir(folder.c_str(), 0755);
    // The first two fail when the file is opened. On Linux /dev/full opens normally and then
    // refuses the data as if the disk were full, so that error appears only during writing or
    // closing and has its own message.
    const struct {
        std::string out, says;
    } cases[] = {
        {testfs::temp_path("no_such_dir/out.glb"), "cannot write " + testfs::temp_path("no_such_dir/out.glb")},
        {folder, "cannot write " + folder},
        {"/dev/full", "cannot finish writing /dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // The empty DISPLAY shows that no X server is needed. The name run is still found here
        // because members of an unnamed namespace stay visible in the rest of the file.
        toolrun::Result r = run({toolrun::kExport, model, "-o", c.out}, {"DISPLAY="});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(toolrun::file_exists(testfs::temp_path("no_such_dir/out.glb")));

    const std::string written = testfs::temp_path("export_ok.glb");
    toolrun::Result r = run({toolrun::kExport, model, "-o", written}, {"DISPLAY="});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> bytes = toolrun::read_file(written);
    // A binary glTF file starts with a 12-byte header: four letters, a version and the total
    // length, 4 bytes each. The size is checked first because the lines below read from it.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "glTF");
    // The length stored at byte 8 counts the whole file, header included, so a file cut short or
    // with extra bytes at the end would not match.
    EXPECT_EQ(model_writer::get_i32(bytes, 8), static_cast<std::int32_t>(bytes.size()));
}
