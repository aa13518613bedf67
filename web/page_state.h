// What the page's module keeps between calls: the files handed over, the
// model shown, its settings and view, and the arrays of the last frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/settings.h"
#include "model/model_loader.h"
#include "model/texture_resample.h"
#include "render/draw_context.h"
#include "render/triangle_arrays.h"
#include "render/view_matrices.h"
#include "view_rules/view_state.h"
#include "web/page_files.h"

namespace web {

// One resampled texture, kept until the page has uploaded it.
struct PageTexture {
    std::int32_t name = 0;
    mdl::ResampledTexture image;
};

struct Page {
    PageFiles files;
    std::string main_path;
    std::unique_ptr<ModelInstance> model;  // the last model that loaded
    std::unique_ptr<DrawContext> draw = std::make_unique<DrawContext>();
    inspect::Settings settings;
    ViewState view;
    std::uint32_t prev_tick = 0;
    std::int32_t body_counter = 0;      // the body key's count, as the viewer keeps it
    std::vector<PageTexture> textures;  // of the last load, until released
    TriangleArrays triangles;
    Mat4 projection{}, model_view{};
    std::vector<float> skeleton_lines, skeleton_points;
    std::string text;  // the last string handed to the page
    mdl::LoadError error;
};

// The one page state (the module serves one page).
Page& page();

// Keeps `s` until the next call and returns it for the page to read.
const char* hand_over(std::string s);

}  // namespace web
