// The inspector's panels for the page: sequences, transport, controllers and
// blends, the body part by part, the skin family, and the URL's settings.
// Each goes through the inspector's own rule (inspect/settings.h) or the
// tools' (sequence names and lengths, the frame wrap), so the page shows
// what penwick-inspect and penwick-shot show for the same choice.
#include <emscripten/emscripten.h>

#include <string>

#include "inspect/settings.h"
#include "model/model_rules.h"
#include "tools/common/viewer_setup.h"
#include "web/page_state.h"

using web::page;

namespace {

bool has_model() { return page().model != nullptr; }
ModelInstance& model() { return *page().model; }
inspect::Settings& settings() { return page().settings; }

}  // namespace

extern "C" {

// Sequences.
EMSCRIPTEN_KEEPALIVE int pw_sequence_count() { return has_model() ? model().sequence_total() : 0; }
EMSCRIPTEN_KEEPALIVE const char* pw_sequence_name(int i) {
    return web::hand_over(tools::sequence_name_at(model(), i));
}
EMSCRIPTEN_KEEPALIVE double pw_sequence_fps(int i) { return model().sequence_record(i).fps(); }
EMSCRIPTEN_KEEPALIVE int pw_sequence_frames(int i) { return model().sequence_record(i).frame_count(); }
EMSCRIPTEN_KEEPALIVE int pw_sequence_length_ms(int i) { return tools::sequence_length_ms_at(model(), i); }
EMSCRIPTEN_KEEPALIVE int pw_sequence() { return has_model() ? model().current_sequence() : 0; }
// A sequence by index or name, as penwick-shot's --sequence; -1 when none.
EMSCRIPTEN_KEEPALIVE int pw_find_sequence(const char* key) {
    return has_model() ? tools::find_sequence(model(), key) : -1;
}
EMSCRIPTEN_KEEPALIVE void pw_choose_sequence(int i) { inspect::choose_sequence(model(), settings(), i); }

// Transport.
EMSCRIPTEN_KEEPALIVE double pw_frame_now() { return has_model() ? model().frame : 0.0; }
EMSCRIPTEN_KEEPALIVE int pw_frame_count() { return has_model() ? inspect::frame_count(model()) : 0; }
EMSCRIPTEN_KEEPALIVE void pw_set_frame(double f) { inspect::set_frame(model(), f); }
EMSCRIPTEN_KEEPALIVE void pw_step(int direction) { inspect::step_frame(model(), direction); }
EMSCRIPTEN_KEEPALIVE int pw_playing() { return settings().playing; }
EMSCRIPTEN_KEEPALIVE void pw_set_playing(int on) { settings().playing = on != 0; }
EMSCRIPTEN_KEEPALIVE double pw_set_speed(double x) { return inspect::set_speed(settings(), x); }
EMSCRIPTEN_KEEPALIVE double pw_speed() { return settings().speed; }

// Controllers of the model's array, and the blend axes of the current
// sequence; the setters return the quantised value the model keeps.
EMSCRIPTEN_KEEPALIVE int pw_controller_count() { return has_model() ? model().main_header().controller_count() : 0; }
EMSCRIPTEN_KEEPALIVE int pw_controller_channel(int i) { return model().controller_record(i).channel(); }
EMSCRIPTEN_KEEPALIVE int pw_controller_type(int i) { return model().controller_record(i).type(); }
EMSCRIPTEN_KEEPALIVE double pw_controller_start(int i) { return model().controller_record(i).start(); }
EMSCRIPTEN_KEEPALIVE double pw_controller_end(int i) { return model().controller_record(i).end(); }
EMSCRIPTEN_KEEPALIVE double pw_controller_value(int i) { return inspect::controller_value(model(), settings(), i); }
EMSCRIPTEN_KEEPALIVE double pw_set_controller(int i, double v) {
    return inspect::set_controller_value(model(), settings(), i, v);
}
EMSCRIPTEN_KEEPALIVE int pw_blend_type(int axis) {
    return has_model() ? model().sequence_record(model().current_sequence()).blend_type(axis) : 0;
}
EMSCRIPTEN_KEEPALIVE double pw_blend_start(int axis) {
    return model().sequence_record(model().current_sequence()).blend_start(axis);
}
EMSCRIPTEN_KEEPALIVE double pw_blend_end(int axis) {
    return model().sequence_record(model().current_sequence()).blend_end(axis);
}
EMSCRIPTEN_KEEPALIVE double pw_blend_value(int axis) { return settings().blend[axis]; }
EMSCRIPTEN_KEEPALIVE double pw_set_blend(int axis, double v) {
    return inspect::set_blend_value(model(), settings(), axis, v);
}

// The body, part by part, and the skin family.
EMSCRIPTEN_KEEPALIVE int pw_body_part_count() { return has_model() ? inspect::body_part_count(model()) : 0; }
EMSCRIPTEN_KEEPALIVE const char* pw_body_part_name(int part) {
    return web::hand_over(inspect::body_part_name(model(), part));
}
EMSCRIPTEN_KEEPALIVE int pw_submodel_count(int part) { return inspect::submodel_count(model(), part); }
EMSCRIPTEN_KEEPALIVE const char* pw_submodel_name(int part, int k) {
    return web::hand_over(inspect::submodel_name(model(), part, k));
}
EMSCRIPTEN_KEEPALIVE int pw_part_choice(int part) { return inspect::part_choice(model(), part, model().body()); }
EMSCRIPTEN_KEEPALIVE void pw_choose_submodel(int part, int k) { inspect::choose_submodel(model(), part, k); }
EMSCRIPTEN_KEEPALIVE int pw_body() { return has_model() ? model().body() : 0; }
EMSCRIPTEN_KEEPALIVE int pw_body_count() { return has_model() ? inspect::body_count(model()) : 0; }
// penwick-shot's --body: a body below the model's count (0 always); false
// changes nothing.
EMSCRIPTEN_KEEPALIVE int pw_set_body(int b) {
    if (b < 0 || (b != 0 && b >= mdl::body_count(model().header.data()))) return 0;
    model().set_body(b);
    return 1;
}
EMSCRIPTEN_KEEPALIVE int pw_skin_count() { return has_model() ? inspect::skin_family_count(model()) : 0; }
EMSCRIPTEN_KEEPALIVE int pw_skin() { return has_model() ? model().skin : 0; }
EMSCRIPTEN_KEEPALIVE void pw_choose_skin(int family) { inspect::choose_skin(model(), family); }

// Drawing options kept with the settings.
EMSCRIPTEN_KEEPALIVE int pw_skeleton_shown() { return settings().skeleton; }
EMSCRIPTEN_KEEPALIVE void pw_show_skeleton(int on) { settings().skeleton = on != 0; }
EMSCRIPTEN_KEEPALIVE const float* pw_background() { return settings().background; }
EMSCRIPTEN_KEEPALIVE void pw_set_background(float r, float g, float b) {
    settings().background[0] = r;
    settings().background[1] = g;
    settings().background[2] = b;
}

}  // extern "C"
