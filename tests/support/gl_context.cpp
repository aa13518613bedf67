#include "tests/support/gl_context.h"

#include <cstdio>
#include <string>

#include "model/texture_upload.h"
#include "tools/capture/offscreen_gl.h"

namespace testgl {

bool make_current(int width, int height) {
    // One context serves the whole test process (texture names and GL state
    // live in it); later callers share it, at the first caller's size.
    static capture::OffscreenContext context;
    if (context.made()) return capture::make_current(context);
    std::string error;
    if (!capture::make_offscreen_context(width, height, capture::GlBackend::automatic, context, error)) {
        std::fprintf(stderr, "gl_context: %s\n", error.c_str());
        return false;
    }
    return true;
}

mdl::TextureUploader texture_uploader() {
    static mdl::GlTextureUploader names;
    return mdl::gl_texture_uploader(names);
}

}  // namespace testgl
