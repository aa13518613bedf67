// The view rules that act on a loaded model: sequence keys, the body key
// after a draw has counted the bodies, the clock's first frame and the rows
// of the information window.
#include <gtest/gtest.h>

#include <string>

#include "model/model_loader.h"
#include "tests/support/figure_model.h"
#include "tests/support/temp_dir.h"
#include "view_rules/frame_clock.h"
#include "view_rules/info_rows.h"
#include "view_rules/input_rules.h"

namespace {

class ViewRulesWithModel : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = testfs::temp_path("figure.mdl");
        model_writer::write(shellfix::figure_model(), path);
        const mdl::LoadError error = m.load_with(path, mdl::read_disk_file, nullptr);
        ASSERT_FALSE(error) << error.message();
        m.select_sequence(0);
    }

    std::string row(int index) {
        char text[kInfoTextSize];
        format_info_row(index, m, text);
        return text;
    }

    ModelInstance m;
    ViewState v;
    std::int32_t counter = 0;
};

TEST_F(ViewRulesWithModel, SequenceKeysWrapBothWays) {
    apply_key('p', 0, v, m, counter);
    EXPECT_EQ(m.current_sequence(), shellfix::kSequenceCount - 1);
    apply_key('n', 0, v, m, counter);
    EXPECT_EQ(m.current_sequence(), 0);
    apply_key('n', 0, v, m, counter);
    EXPECT_EQ(m.current_sequence(), 1);
    m.advance(0.05);
    EXPECT_GT(m.frame, 0.0f);
    apply_key('n', 0, v, m, counter);
    EXPECT_EQ(m.current_sequence(), 2);
    EXPECT_EQ(m.frame, 0.0f);  // a new sequence starts at its first frame
}

TEST_F(ViewRulesWithModel, InformationRows) {
    EXPECT_EQ(row(0), "Current Sequencename: idle");
    EXPECT_EQ(row(1), "Length of Sequence (milliseconds): 0");  // a single frame
    EXPECT_EQ(row(2), "Current Body: 0");
    EXPECT_EQ(row(3), "Total amount of different bodies: 0");  // not drawn yet
    EXPECT_EQ(row(4), "Total amount of different sequences: 3");

    m.select_sequence(2);
    m.body_span = shellfix::kBodyCount;
    apply_key('b', 0, v, m, counter);
    EXPECT_EQ(row(0), "Current Sequencename: long_wave_sequence");
    EXPECT_EQ(row(1), "Length of Sequence (milliseconds): 1000");  // 31 frames at 30 fps
    EXPECT_EQ(row(2), "Current Body: 1");
    EXPECT_EQ(row(3), "Total amount of different bodies: 3");
}

TEST_F(ViewRulesWithModel, FirstFrameAdvancesByTheClamp) {
    // Before the first frame the previous tick is 0, so the elapsed time is
    // the whole tick count; advance limits it to 0.1 s: one frame at 10 fps.
    m.select_sequence(1);
    m.advance(elapsed_seconds(0, 987654321u));
    EXPECT_FLOAT_EQ(m.frame, 1.0f);
}

TEST_F(ViewRulesWithModel, FiftyMillisecondsAreHalfAFrameAtTenFps) {
    m.select_sequence(1);
    const std::uint32_t t0 = 4294967000u;  // the next tick wraps past 2^32
    m.advance(elapsed_seconds(t0, t0 + 50u));
    EXPECT_FLOAT_EQ(m.frame, 0.5f);
}

}  // namespace
