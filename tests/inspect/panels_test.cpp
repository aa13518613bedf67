// The panels built headless (an ImGui context without a window or GL): a
// model whose controller or blend ranges are not numbers, endless or wider
// than a float slider takes (the loader accepts any float there) shows them
// as text; a slider over them would stop the program in ImGui's own checks,
// which this test would see as an abort.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "inspect/panels.h"
#include "tests/inspect/inspect_fixture.h"

namespace {

using namespace inspect;

// One ImGui frame of the panels, with the font atlas built on the CPU only.
void build_frame(Inspector& in) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1240, 860);
    io.DeltaTime = 1.0f / 60.0f;
    ViewCamera camera;
    PanelState ui;
    ImGui::NewFrame();
    build_panels(in, camera, ui, 860);
    ImGui::Render();
}

TEST(Panels, RangesNoSliderCanTakeAreShownAsText) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float start, end;
    } cases[] = {
        {"endless", -inf, inf},
        {"not a number", nan, 1},
        {"beyond half of FLT_MAX", 0, 3e38f},
        {"ordinary", -30, 30},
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
        build_frame(in);
    }
    ImGui::DestroyContext();
}

}  // namespace
