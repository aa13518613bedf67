// An offscreen OpenGL context for tests: penwick-shot's GLX pbuffer on the X
// display named by DISPLAY (the test command starts Xvfb for it). Rendering
// and read-back go to the pbuffer, so no window has to be mapped.
#pragma once

#include "model/model_loader.h"

namespace testgl {

// Makes a width x height RGB context with depth current; false (with a
// message on stderr) when there is no display or no suitable configuration.
bool make_current(int width = 512, int height = 512);

// The uploader hook of that context: texture names from 1 in upload order
// across the whole test process, as they share the one context.
mdl::TextureUploader texture_uploader();

}  // namespace testgl
