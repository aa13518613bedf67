// The input rules without a window: drags, buttons and keys over ViewState.
#include <gtest/gtest.h>

#include "view_rules/input_rules.h"

namespace {

// A view mid-drag in `mode`, the pointer last seen at (100, 100).
ViewState dragging(std::int32_t mode) {
    ViewState v;
    v.drag_mode = mode;
    v.last_x = 100;
    v.last_y = 100;
    return v;
}

// The five numbers of the camera are those of `want`.
void expect_camera(const ViewState& got, const ViewState& want) {
    EXPECT_EQ(got.pan_x, want.pan_x);
    EXPECT_EQ(got.pan_y, want.pan_y);
    EXPECT_EQ(got.zoom_z, want.zoom_z);
    EXPECT_EQ(got.turn_y, want.turn_y);
    EXPECT_EQ(got.turn_x, want.turn_x);
}

// Before any button is pressed there is no drag: motion changes nothing and
// asks for no redraw.
TEST(ViewState, MotionBeforeAPressDoesNothing) {
    ViewState v;
    EXPECT_FALSE(apply_motion(v, 300, 20));
    const ViewState initial;
    expect_camera(v, initial);
    EXPECT_EQ(v.last_x, initial.last_x);
    EXPECT_EQ(v.last_y, initial.last_y);
}

// One motion of every drag from (100, 100): what moves, by how much, and
// which pointer coordinates are recorded.
TEST(ViewDrags, OneMotionMovesTheViewByItsRule) {
    const ViewState start;
    struct Case {
        const char* what;
        std::int32_t mode;
        int x, y;
        float pan_x, pan_y, zoom_z, turn_y, turn_x;
        int last_x, last_y;
    } cases[] = {
        {"pan right 10, up 20", DRAG_PAN, 110, 80, 0.02f, -0.46f, -2.0f, 235, -90, 110, 80},
        {"pan left 50, down 50", DRAG_PAN, 50, 150, -0.1f, -0.6f, -2.0f, 235, -90, 50, 150},
        {"zoom right: closer", DRAG_ZOOM, 110, 100, 0, -0.5f, -1.5f, 235, -90, 110, 100},
        {"zoom left: away", DRAG_ZOOM, 90, 100, 0, -0.5f, -2.5f, 235, -90, 90, 100},
        {"zoom ignores vertical motion and keeps last_y", DRAG_ZOOM, 100, 400, 0, -0.5f, -2.0f, 235, -90, 100, 100},
        {"rotate up 70 turns about x", DRAG_ROTATE, 100, 30, 0, -0.5f, -2.0f, 235, -160, 100, 30},
        {"rotate up 300: -390 wraps once", DRAG_ROTATE, 100, -200, 0, -0.5f, -2.0f, 235, -30, 100, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewState v = dragging(c.mode);
        EXPECT_TRUE(apply_motion(v, c.x, c.y));
        EXPECT_FLOAT_EQ(v.pan_x, start.pan_x + c.pan_x);
        EXPECT_FLOAT_EQ(v.pan_y, c.pan_y);
        EXPECT_FLOAT_EQ(v.zoom_z, c.zoom_z);
        EXPECT_FLOAT_EQ(v.turn_y, c.turn_y);
        EXPECT_FLOAT_EQ(v.turn_x, c.turn_x);
        EXPECT_EQ(v.last_x, c.last_x);
        EXPECT_EQ(v.last_y, c.last_y);
    }
}

TEST(ViewRotateDrag, WrapsByOneTurnPerEvent) {
    struct Case {
        float turn_y;
        int dx;
        float expected;
    };
    const Case cases[] = {
        {235, 400, 275},     // 635 - 360
        {235, 1000, 875},    // one correction only, still above 360
        {875, 0, 515},       // the next event corrects again
        {235, 125, 360},     // exactly 360 stays
        {-235, -125, -360},  // exactly -360 stays
        {-235, -400, -275},
        {10, -20, -10},      // negative angles inside the range are kept
    };
    for (const Case& c : cases) {
        ViewState v = dragging(DRAG_ROTATE);
        v.turn_y = c.turn_y;
        EXPECT_TRUE(apply_motion(v, 100 + c.dx, 100));
        EXPECT_FLOAT_EQ(v.turn_y, c.expected) << c.turn_y << " + " << c.dx;
        EXPECT_EQ(v.turn_x, -90.0f);
        EXPECT_EQ(v.last_x, 100 + c.dx);
    }
}

TEST(ViewRotateDrag, RightDragOf400PixelsFromPress) {
    ViewState v;
    EXPECT_TRUE(apply_button(v, 2, 0, 50, 300));
    EXPECT_EQ(v.turn_y, 235.0f);  // the press itself moves nothing
    EXPECT_TRUE(apply_motion(v, 450, 300));
    EXPECT_FLOAT_EQ(v.turn_y, 275.0f);
    EXPECT_EQ(v.turn_x, -90.0f);
}

TEST(ViewButtons, PressSetsTheModeAndAnswersWithARedraw) {
    struct Case {
        int button;
        std::int32_t mode;
    };
    for (const Case c : {Case{0, DRAG_PAN}, Case{1, DRAG_ZOOM}, Case{2, DRAG_ROTATE}}) {
        ViewState v;
        EXPECT_TRUE(apply_button(v, c.button, 0, 40, 70));
        EXPECT_EQ(v.drag_mode, c.mode);
        EXPECT_EQ(v.last_x, 40);
        EXPECT_EQ(v.last_y, 70);
        expect_camera(v, ViewState{});
    }
}

TEST(ViewButtons, OtherButtonsAndStatesChangeNothing) {
    ViewState v = dragging(DRAG_PAN);
    EXPECT_FALSE(apply_button(v, 3, 0, 5, 5));  // wheel
    EXPECT_FALSE(apply_button(v, 7, 0, 5, 5));
    EXPECT_FALSE(apply_button(v, 0, 2, 5, 5));  // neither pressed nor released
    EXPECT_EQ(v.drag_mode, DRAG_PAN);
    EXPECT_EQ(v.last_x, 100);
    EXPECT_EQ(v.last_y, 100);
}

TEST(ViewButtons, SecondButtonSwitchesModeAndEitherReleaseEndsTheDrag) {
    for (int released : {0, 2}) {
        ViewState v;
        EXPECT_TRUE(apply_button(v, 0, 0, 100, 100));
        EXPECT_TRUE(apply_button(v, 2, 0, 100, 100));
        EXPECT_EQ(v.drag_mode, DRAG_ROTATE);
        EXPECT_TRUE(apply_motion(v, 130, 100));
        EXPECT_FLOAT_EQ(v.turn_y, 265.0f);
        EXPECT_EQ(v.pan_x, 0.0f);  // rotating, not panning

        EXPECT_FALSE(apply_button(v, released, 1, 130, 100));  // a release asks for no redraw
        EXPECT_EQ(v.drag_mode, DRAG_NONE);
        const ViewState before = v;
        EXPECT_FALSE(apply_motion(v, 400, 400));
        expect_camera(v, before);
        EXPECT_EQ(v.last_x, before.last_x);
        EXPECT_EQ(v.last_y, before.last_y);
    }
}

TEST(ViewKeys, ZoomKeysStepByFiveHundredthsAndRecordThePointer) {
    ModelInstance m;
    std::int32_t counter = 0;
    ViewState v;
    EXPECT_EQ(apply_key('x', 33, v, m, counter), KEY_EFFECT_NONE);
    EXPECT_FLOAT_EQ(v.zoom_z, -1.95f);
    EXPECT_EQ(v.last_x, 33);
    EXPECT_EQ(apply_key('z', 44, v, m, counter), KEY_EFFECT_NONE);
    EXPECT_EQ(apply_key('z', 45, v, m, counter), KEY_EFFECT_NONE);
    EXPECT_FLOAT_EQ(v.zoom_z, -2.05f);
    EXPECT_EQ(v.last_x, 45);
    EXPECT_EQ(v.last_y, -1);
}

// A zoom step (the inspector's wheel) leaves the view exactly as the key of
// its direction does, from a view in the middle of a drag.
TEST(ViewKeys, ZoomStepIsTheZoomKeys) {
    ModelInstance m;
    std::int32_t counter = 0;
    for (const auto& [key, direction] : {std::pair{'x', +1}, std::pair{'z', -1}}) {
        ViewState by_key = dragging(DRAG_ROTATE), by_step = dragging(DRAG_ROTATE);
        by_key.zoom_z = by_step.zoom_z = 0.3f;
        apply_key(static_cast<unsigned char>(key), 71, by_key, m, counter);
        zoom_step(by_step, direction, 71);
        SCOPED_TRACE(key);
        expect_camera(by_step, by_key);
        EXPECT_NE(by_step.zoom_z, 0.3f);
        EXPECT_EQ(by_step.last_x, by_key.last_x);
        EXPECT_EQ(by_step.last_y, by_key.last_y);
        EXPECT_EQ(by_step.drag_mode, by_key.drag_mode);
    }
}

TEST(ViewKeys, EffectsLeftToTheWindowSystem) {
    ModelInstance m;
    std::int32_t counter = 0;
    ViewState v;
    EXPECT_EQ(apply_key(27, 0, v, m, counter), KEY_EFFECT_QUIT);
    EXPECT_EQ(apply_key('h', 0, v, m, counter), KEY_EFFECT_HELP);
    EXPECT_EQ(apply_key('s', 0, v, m, counter), KEY_EFFECT_TOGGLE_INFO);
    // Upper case and unknown keys only lead to the redraw.
    for (unsigned char key : {'X', 'Z', 'N', 'P', 'B', 'S', 'H', 'q', ' ', '\xff'}) {
        EXPECT_EQ(apply_key(key, 7, v, m, counter), KEY_EFFECT_NONE) << int(key);
    }
    const ViewState initial;
    expect_camera(v, initial);
    EXPECT_EQ(v.last_x, initial.last_x);
    EXPECT_EQ(m.current_sequence(), 0);
    EXPECT_EQ(m.body(), 0);
    EXPECT_EQ(counter, 0);
}

TEST(ViewKeys, BodyKeyStepsThroughTheBodies) {
    ModelInstance m;
    m.body_span = 3;
    std::int32_t counter = 0;
    ViewState v;
    for (int expected : {1, 2, 0, 1}) {
        apply_key('b', 0, v, m, counter);
        EXPECT_EQ(counter, expected);
        EXPECT_EQ(m.body(), expected);
    }
}

TEST(ViewKeys, BodyKeyWithoutBodiesLeavesTheBody) {
    // body_total is 0 before the first draw and for a model without body parts.
    ModelInstance m;
    m.set_body(5);
    std::int32_t counter = 2;
    ViewState v;
    EXPECT_EQ(apply_key('b', 0, v, m, counter), KEY_EFFECT_NONE);
    EXPECT_EQ(m.body(), 5);
    EXPECT_EQ(counter, 2);
}

}  // namespace
