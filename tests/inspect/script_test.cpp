// Script lines: what each command does to the model, the exact message and
// status of a bad line, and that nothing after a bad line or a quit runs.
#include <gtest/gtest.h>

#include <cstdio>

#include "inspect/script.h"
#include "tests/inspect/inspect_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/common/viewer_setup.h"

namespace {

using namespace inspect;

// What one run reports back. Its other effects stay in the Inspector passed to run(), so a second
// run on the same one starts from the state the first left.
struct ScriptRun {
    int status = -1;
    std::string err;
    std::vector<ShotRequest> shots;
};

// Runs `text` as the script "s.txt" on `in`, with shots recorded instead of
// rendered; `fail_shots` makes every shot fail.
ScriptRun run(Inspector& in, const std::string& text, bool fail_shots = false) {
    ScriptRun r;
    // run_script reports errors to a FILE*, so a temporary file collects the text for an exact
    // comparison.
    std::FILE* err = std::tmpfile();
    r.status = run_script(
        "s.txt", text, *in.model, in.settings,
        [&](const ShotRequest& shot, std::string& error) {
            // Recorded before the outcome is decided, so a shot made to fail is listed too. An
            // empty list therefore means that no shot line was reached.
            r.shots.push_back(shot);
            if (fail_shots) error = "cannot write " + shot.path + ": Permission denied";
            // False tells run_script that the shot failed; the text in `error` then ends the
            // message it prints after the script name and line number.
            return !fail_shots;
        },
        err);
    // The file position is at the end after writing; without going back to the start, fgets would
    // read nothing.
    std::rewind(err);
    char buf[512];
    while (std::fgets(buf, sizeof buf, err)) r.err += buf;
    std::fclose(err);
    return r;
}

TEST(Script, EachCommandActsThroughTheSettings) {
    model_writer::Model model = sample::sample_model();
    // The sample has one skin family, so "skin 1" would be refused without this copy.
    model.skins.push_back(model.skins[0]);  // a second skin family
    Inspector in = inspectfix::open("script", model);
    // Refers to the model that `in` owns, so the checks below see what both runs in this test did
    // to it.
    ModelInstance& m = *in.model;
    const ScriptRun r = run(in,
                            "# a comment, then a blank line\n"
                            "\n"
                            "sequence aim\n"
                            "frame 40.5\n"
                            "pause\n"
                            "speed 2.5\n"
                            "controller 0 45\n"
                            "controller 2 3\n"
                            "blend 0 30\n"
                            "blend 1 -45\n"
                            "body 3 1\n"
                            "body 4 1\n"
                            "skin 1\n"
                            "skeleton on\n"
                            "wireframe on\n"
                            "wireframe off\n"
                            "shot out.png\n"
                            "shot wide.png 640 360\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(m.current_sequence(), 2);
    // Frame 40.5 lies past the end of the sequence and comes back wrapped by 30, as 10.5.
    EXPECT_FLOAT_EQ(m.frame, 40.5f - 30.0f);
    EXPECT_FALSE(in.settings.playing);
    EXPECT_EQ(in.settings.speed, 2.5);
    // Settings hold steps, not the values given in the script: 45 on controller 0 is stored as
    // 191.
    EXPECT_EQ(m.controller_setting[0], 191);
    // The script has no aux line: "controller 2 3" sets this, because controller 2 drives the
    // auxiliary channel.
    EXPECT_EQ(m.aux_setting, 27);
    // On axis 0 the value 30 is step 212 and the value 0 is step 127; on axis 1 the value -45 is
    // step 0.
    EXPECT_EQ(m.blend_setting[0], 212);
    EXPECT_EQ(m.blend_setting[1], 0);
    // One number holds the choices of all body parts, each submodel index times its part's weight.
    // Part 3 weighs 1 and part 4 weighs 2, so submodel 1 in both gives 3.
    EXPECT_EQ(m.body(), 1 * 1 + 1 * 2);
    EXPECT_EQ(m.skin, 1);
    EXPECT_TRUE(in.settings.skeleton);
    EXPECT_FALSE(in.settings.wireframe);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(r.shots.size(), 2u);
    EXPECT_EQ(r.shots[0].path, "out.png");
    // A shot line without a size asks for 512 x 512.
    EXPECT_EQ(r.shots[0].width, 512);
    EXPECT_EQ(r.shots[0].height, 512);
    EXPECT_EQ(r.shots[1].width, 640);
    EXPECT_EQ(r.shots[1].height, 360);

    // A whole number is an index; selecting puts the blends back to the value 0.
    EXPECT_EQ(run(in, "sequence 2\nplay\n").status, 0);
    EXPECT_EQ(m.blend_setting[0], 127);
    EXPECT_TRUE(in.settings.playing);
}

TEST(Script, ABadLineStopsTheScriptWithItsNumberAndReason) {
    // Each line runs after "sequence 1", and the blend case relies on it: that sequence is 'walk',
    // which has no blend on axis 0. Several cases sit just past a limit, such as "sequence 5" with
    // sequences 0 to 4.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"sequence", "'sequence' needs an index or a name"},
        {"sequence 5", "no sequence '5' (the model has 5 sequences)"},
        {"sequence -1", "no sequence '-1' (the model has 5 sequences)"},
        {"sequence run", "no sequence 'run' (the model has 5 sequences)"},
        {"frame", "'frame' needs F"},
        {"frame 1 2", "extra argument '2' after 'frame F'"},
        {"frame ten", "'frame': 'ten' is not a frame number"},
        {"frame nan", "'frame': 'nan' is not a frame number"},
        {"pause now", "extra argument 'now' after 'pause'"},
        {"speed fast", "'speed': 'fast' is not a number"},
        {"speed 5", "'speed' 5 is not from 0.1 to 4"},
        {"controller 0", "'controller' needs I VALUE"},
        {"controller 3 10", "no controller 3 (the model has 3 controllers)"},
        {"controller 0.5 10", "'controller': '0.5' is not a controller index"},
        {"controller 0 x", "'controller': 'x' is not a number"},
        {"aux", "'aux' needs VALUE"},
        {"blend 0 10", "sequence 'walk' does not blend on axis 0"},
        {"blend 2 10", "no blend axis 2 (axes are 0 and 1)"},
        {"body 5 0", "no body part 5 (the model has 5 body parts)"},
        {"body 0 1", "body part 0 has no submodel 1 (it has 1)"},
        {"body 3", "'body' needs PART SUBMODEL"},
        {"skin 1", "no skin family 1 (the model has 1 skin family)"},
        {"skeleton yes", "'skeleton' takes on or off, not 'yes'"},
        {"wireframe", "'wireframe' needs on|off"},
        {"shot", "'shot' needs a file name"},
        {"shot a.png 10", "'shot' takes OUT.png or OUT.png W H"},
        {"shot a.png 0 10", "'shot' size 0 x 10 is not within 1 to 4096"},
        {"shot a.png 10 wide", "'shot': 'wide' is not a height in pixels"},
        {"quit now", "extra argument 'now' after 'quit'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new model for each case, so that no case starts with the sequence an earlier one
        // selected.
        Inspector in = inspectfix::open("bad", sample::sample_model());
        // Line 3 is bad: lines 1 and 2 ran, line 4 does not.
        const ScriptRun r = run(in, std::string("# first\nsequence 1\n") + c.line + "\nsequence 3\nshot late.png\n");
        EXPECT_EQ(r.status, tools::kExitBadOption);
        // The whole text is compared, so a second message would fail as well. The number is 3
        // because the comment line counts.
        EXPECT_EQ(r.err, std::string("penwick-inspect: s.txt:3: ") + c.reason + "\n");
        EXPECT_EQ(in.model->current_sequence(), 1);
        EXPECT_TRUE(r.shots.empty());
    }
}

TEST(Script, AuxNeedsAnAuxiliaryChannelAndQuitEndsEarly) {
    Inspector in = inspectfix::open("noaux", shellfix::figure_model());
    ScriptRun r = run(in, "aux 1\n");
    EXPECT_EQ(r.status, tools::kExitBadOption);
    EXPECT_EQ(r.err, "penwick-inspect: s.txt:1: the model has no auxiliary channel (no controller on channel 4)\n");

    // Runs on the Inspector whose last script failed. "nonsense" is no command, so reaching it
    // would give an error status and a message instead of 0 and silence.
    r = run(in, "sequence spin\nquit\nnonsense\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(in.model->current_sequence(), 1);
}

TEST(Script, AShotThatCannotBeWrittenStopsWithStatusThree) {
    Inspector in = inspectfix::open("noshot", shellfix::figure_model());
    // The last argument makes the recorder refuse the shot, so the test does not depend on what
    // the file system allows.
    const ScriptRun r = run(in, "shot /nowhere/a.png\nsequence 2\n", true);
    EXPECT_EQ(r.status, tools::kExitNoOutput);
    EXPECT_EQ(r.err, "penwick-inspect: s.txt:1: cannot write /nowhere/a.png: Permission denied\n");
    // 0 is the sequence the model opens with; the line after the failed shot would have made it 2.
    EXPECT_EQ(in.model->current_sequence(), 0);
}

TEST(Script, SequenceNamesMayHoldSpacesAndLinesMayEndInCarriageReturns) {
    model_writer::Model model = shellfix::figure_model();
    model.sequences[2].name = "long wave";
    Inspector in = inspectfix::open("spaces", model);
    // The name is the rest of the line: blanks around it and the carriage return are dropped,
    // while the space inside it stays. In "frame 3" a carriage return left on would spoil the
    // number.
    const ScriptRun r = run(in, "sequence   long wave  \r\nframe 3\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(in.model->current_sequence(), 2);
    EXPECT_EQ(in.model->frame, 3.0f);
}

}  // namespace
