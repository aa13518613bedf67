// The panels built headless (an ImGui context without a window or GL): a
// model whose controller or blend ranges are not numbers, endless or wider
// than a float slider takes (the loader accepts any float there) shows them
// as text; a slider over them would stop the program in ImGui's own checks,
// which this test would see as an abort. What the panels show is read back
// through ImGui's own text log.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "inspect/panels.h"
#include "tests/inspect/inspect_fixture.h"

namespace {

using namespace inspect;

// The text ImGui's log hands to the clipboard, which is the test's.
std::string logged_text;
void keep_logged_text(void*, const char* text) { logged_text = text; }

// One ImGui frame of the panels, with the font atlas built on the CPU only;
// returns the text the frame showed, one widget a line.
std::string build_frame(Inspector& in) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1240, 860);
    io.DeltaTime = 1.0f / 60.0f;
    io.SetClipboardTextFn = keep_logged_text;
    ViewCamera camera;
    PanelState ui;
    ImGui::NewFrame();
    logged_text.clear();
    ImGui::LogToClipboard();
    build_panels(in, camera, ui, 860);
    ImGui::LogFinish();
    ImGui::Render();
    return logged_text;
}

// The line of `text` that starts with `start`, empty when none does.
std::string line_starting(const std::string& text, const std::string& start) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::size_t first = text.find_first_not_of(' ', at);
        if (first < end && text.compare(first, start.size(), start) == 0) return text.substr(first, end - first);
        at = end + 1;
    }
    return {};
}

TEST(Panels, RangesNoSliderCanTakeAreShownAsText) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float start, end;
        const char* range_text;  // how each range reads, or nullptr for a slider
    } cases[] = {
        {"endless", -inf, inf, "(range -inf to inf, too wide for a slider)"},
        {"not a number", nan, 1, "(range nan to 1, too wide for a slider)"},
        {"beyond half of FLT_MAX", 0, 3e38f, "(range 0 to 3e+38, too wide for a slider)"},
        {"ordinary", -30, 30, nullptr},
    };
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model_writer::Model model = shellfix::figure_model();
        model.controllers = {{mdl::CTL_TURN_Z, c.start, c.end, 0}, {mdl::CTL_MOVE_X, c.start, c.end, 4}};
        model.sequences[0].blend_type = {mdl::CTL_TURN_Z, mdl::CTL_MOVE_X};
        model.sequences[0].blend_start = {c.start, c.start};
        model.sequences[0].blend_end = {c.end, c.end};
        Inspector in = inspectfix::open("ranges", model);
        ASSERT_TRUE(in.model);
        build_frame(in);
        const std::string shown = build_frame(in);
        // Both controllers (the second on the auxiliary channel) and both blend axes.
        for (const char* label : {"controller 0 (ch 0)", "aux (controller 1)", "blend 0", "blend 1"}) {
            SCOPED_TRACE(label);
            if (c.range_text) {
                const std::string row = line_starting(shown, std::string(label) + ": ");
                EXPECT_NE(row.find(c.range_text), std::string::npos) << "shown:\n" << shown;
            } else {
                EXPECT_EQ(line_starting(shown, std::string(label) + ": "), "") << "shown:\n" << shown;
                EXPECT_NE(shown.find(label), std::string::npos) << "shown:\n" << shown;
            }
        }
        if (!c.range_text) {
            EXPECT_EQ(shown.find("too wide for a slider"), std::string::npos);
        }
    }
    ImGui::DestroyContext();
}

}  // namespace
