// penwick-web's module: the core compiled for the browser, reached by the
// page through these C functions (penwick-export's own main is linked in
// beside them and run on the page's files for the glb). One model is shown at a time; a model
// that fails to load leaves the last good one on screen, as the inspector's
// reload does. Everything the page does to the model goes through the same
// core functions the viewer and the inspector call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/settings.h"
#include "model/model_rules.h"
#include "model/texture_resample.h"
#include "render/draw_passes.h"
#include "render/triangle_arrays.h"
#include "render/view_matrices.h"
#include "view_rules/frame_clock.h"
#include "view_rules/info_rows.h"
#include "view_rules/input_rules.h"
#include "tools/common/viewer_setup.h"
#include "web/page_files.h"
#include "web/page_state.h"

using web::page;
using web::Page;
using web::PageTexture;
using web::hand_over;

namespace web {

Page& page() {
    static Page p;
    return p;
}

const char* hand_over(std::string s) {
    page().text = std::move(s);
    return page().text.c_str();
}

}  // namespace web

namespace {

// Texture names as a fresh GL context gives them: 1, 2, 3, ... in upload
// order, so the sink's bind calls name what the page uploaded.
std::int32_t keep_texture(void* user, const std::uint8_t* record, const std::uint8_t* pixels,
                          const std::uint8_t* palette) {
    auto& textures = *static_cast<std::vector<PageTexture>*>(user);
    const mdl::TextureRecord t{record};
    const std::int32_t name = std::int32_t(textures.size()) + 1;
    textures.push_back(PageTexture{name, mdl::resample_texture(t.width(), t.height(), pixels, palette)});
    return name;
}

ModelInstance& model() { return *page().model; }
bool has_model() { return page().model != nullptr; }

}  // namespace

extern "C" {

// Files.
EMSCRIPTEN_KEEPALIVE void pw_files_clear() { page().files.clear(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* pw_file_slot(const char* name, std::uint32_t size) {
    return web::add_file(page().files, name, size);
}
EMSCRIPTEN_KEEPALIVE const char* pw_main_file() { return hand_over(web::main_file(page().files)); }

// Loads `path` from the files handed over: 0 shown, 1 a file could not be
// opened (pw_missing names it), 2 a file is damaged. On failure the last
// good model stays; pw_message has the viewer's line.
EMSCRIPTEN_KEEPALIVE int pw_open(const char* path) {
    Page& p = page();
    auto fresh = std::make_unique<ModelInstance>();
    std::vector<PageTexture> textures;
    p.error = fresh->load_with(path, web::page_reader(p.files), mdl::TextureUploader{keep_texture, &textures});
    if (p.error) return p.error.status == mdl::LoadStatus::unable_to_open ? 1 : 2;
    fresh->apply_start_settings();
    if (p.model) {
        inspect::carry_settings(*p.model, *fresh, p.settings);
    } else {
        inspect::apply_start(*fresh, p.settings);
    }
    p.model = std::move(fresh);
    p.main_path = path;
    p.textures = std::move(textures);
    return 0;
}
EMSCRIPTEN_KEEPALIVE const char* pw_message() {
    std::string line = page().error ? page().error.message() : std::string();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return hand_over(line);
}
EMSCRIPTEN_KEEPALIVE const char* pw_missing() { return hand_over(page().error.path); }
EMSCRIPTEN_KEEPALIVE const char* pw_model_path() { return hand_over(page().main_path); }

// The resampled images of the last load, for the page to upload; released
// once it has.
EMSCRIPTEN_KEEPALIVE int pw_texture_count() { return int(page().textures.size()); }
EMSCRIPTEN_KEEPALIVE int pw_texture_name(int i) { return page().textures[std::size_t(i)].name; }
EMSCRIPTEN_KEEPALIVE int pw_texture_width(int i) { return page().textures[std::size_t(i)].image.width; }
EMSCRIPTEN_KEEPALIVE int pw_texture_height(int i) { return page().textures[std::size_t(i)].image.height; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* pw_texture_rgba(int i) {
    return page().textures[std::size_t(i)].image.rgba.data();
}
EMSCRIPTEN_KEEPALIVE void pw_textures_release() {
    page().textures.clear();
    page().textures.shrink_to_fit();
}

// One frame: the time since the last frame played as the inspector plays
// it, then the draw into triangle arrays. Returns the number of batches.
EMSCRIPTEN_KEEPALIVE int pw_frame(std::uint32_t now_tick) {
    Page& p = page();
    const float dt = elapsed_seconds(p.prev_tick, now_tick);
    p.prev_tick = now_tick;
    if (!has_model()) return 0;
    inspect::play_time(model(), p.settings, dt);
    draw_model(model(), *p.draw, p.triangles);
    return int(p.triangles.batches.size());
}
EMSCRIPTEN_KEEPALIVE const float* pw_vertices() { return page().triangles.vertices.data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t pw_vertex_count() { return page().triangles.vertex_count(); }
EMSCRIPTEN_KEEPALIVE const TriangleBatch* pw_batches() { return page().triangles.batches.data(); }

// The matrices the desktop's frame code gives GL.
EMSCRIPTEN_KEEPALIVE const float* pw_projection(double aspect) {
    page().projection = projection_matrix(aspect);
    return page().projection.data();
}
EMSCRIPTEN_KEEPALIVE const float* pw_model_view() {
    const Vec3 none{};
    page().model_view = model_view_matrix(page().view, has_model() ? model().origin : none,
                                          has_model() ? model().angles : none);
    return page().model_view.data();
}

// The skeleton of the pose just drawn: a line from each bone's parent, and a
// point per bone (x y z each).
EMSCRIPTEN_KEEPALIVE int pw_skeleton() {
    Page& p = page();
    p.skeleton_lines.clear();
    p.skeleton_points.clear();
    if (!has_model()) return 0;
    const ModelInstance& m = model();
    const int bones = m.main_header().bone_count();
    for (int b = 0; b < bones; ++b) {
        const Mat34& c = m.pose.bone_transform[b];
        p.skeleton_points.insert(p.skeleton_points.end(), {c[0][3], c[1][3], c[2][3]});
        const int parent = m.bone_record(b).parent();
        if (parent < 0) continue;
        const Mat34& q = m.pose.bone_transform[parent];
        p.skeleton_lines.insert(p.skeleton_lines.end(), {q[0][3], q[1][3], q[2][3], c[0][3], c[1][3], c[2][3]});
    }
    return bones;
}
EMSCRIPTEN_KEEPALIVE const float* pw_skeleton_lines() { return page().skeleton_lines.data(); }
EMSCRIPTEN_KEEPALIVE int pw_skeleton_line_count() { return int(page().skeleton_lines.size() / 6); }
EMSCRIPTEN_KEEPALIVE const float* pw_skeleton_points() { return page().skeleton_points.data(); }

// The view and the viewer's input rules.
EMSCRIPTEN_KEEPALIVE int pw_button(int button, int state, int x, int y) {
    return apply_button(page().view, button, state, x, y);
}
EMSCRIPTEN_KEEPALIVE int pw_motion(int x, int y) { return apply_motion(page().view, x, y); }
// A key as the viewer takes it; returns what is left for the page to do
// (2 hide or show the information).
EMSCRIPTEN_KEEPALIVE int pw_key(int key, int x) {
    if (!has_model()) return 0;
    Page& p = page();
    ModelInstance& m = model();
    const std::int32_t sequence = m.current_sequence();
    // The panel may have picked another body since the last key.
    p.body_counter = m.body();
    const KeyEffect effect = apply_key(static_cast<unsigned char>(key), x, p.view, m, p.body_counter);
    // A new sequence gets its blend axes at the value 0, as the panel's choice.
    if (m.current_sequence() != sequence) inspect::choose_sequence(m, p.settings, m.current_sequence());
    return effect;
}
// The wheel's step: +1 closer, as the x key.
EMSCRIPTEN_KEEPALIVE void pw_zoom_step(int direction, int x) { zoom_step(page().view, direction, x); }
EMSCRIPTEN_KEEPALIVE void pw_zoom_drag(int dx) {
    ViewState& v = page().view;
    const ViewState kept = v;
    v.drag_mode = DRAG_ZOOM;
    v.last_x = 0;
    apply_motion(v, dx, kept.last_y);
    v.drag_mode = kept.drag_mode;
    v.last_x = kept.last_x;
}
EMSCRIPTEN_KEEPALIVE void pw_set_turn(float y, float x) {
    page().view.turn_y = y;
    page().view.turn_x = x;
}
EMSCRIPTEN_KEEPALIVE void pw_reset_view() { page().view = ViewState{}; }
EMSCRIPTEN_KEEPALIVE const float* pw_view() {
    static float v[5];
    const ViewState& s = page().view;
    v[0] = s.pan_x;
    v[1] = s.pan_y;
    v[2] = s.zoom_z;
    v[3] = s.turn_y;
    v[4] = s.turn_x;
    return v;
}
EMSCRIPTEN_KEEPALIVE const char* pw_info_row(int row) {
    char text[kInfoTextSize] = "";
    if (has_model()) format_info_row(row, model(), text);
    return hand_over(text);
}

}  // extern "C"
