// An offscreen OpenGL context for tests: penwick-shot's, through EGL when there
// is no display (as in the test command) and GLX when there is one. Rendering
// and read-back go to a pbuffer, so no window has to be mapped.
#pragma once

#include "model/model_loader.h"

namespace testgl {

// Makes a width x height RGB context with depth current; false (with a
// message on stderr) when neither way gives one.
bool make_current(int width = 512, int height = 512);

// The uploader hook of that context: texture names from 1 in upload order
// across the whole test process, as they share the one context.
mdl::TextureUploader texture_uploader();

}  // namespace testgl
