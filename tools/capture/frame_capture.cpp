/*
 * Draws one frame of a model in the current OpenGL context and returns its pixels as tightly
 * packed RGB, top row first.
 */
#include "tools/capture/frame_capture.h"

#include <GL/gl.h>

#include <algorithm>

namespace capture {

std::vector<std::uint8_t> read_back_rgb(int width, int height) {
    glFinish();
    std::vector<std::uint8_t> bottom_up(std::size_t(width) * height * 3);
    // Without this the default alignment of 4 pads rows: 5 pixels would take 16 bytes, not 15, and
    // overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<std::uint8_t> rgb(bottom_up.size());
    const std::size_t row = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        // OpenGL delivers the bottom row first, so row 0 comes from row height - 1.
        std::copy_n(bottom_up.data() + std::size_t(height - 1 - y) * row, row, rgb.data() + std::size_t(y) * row);
    }
    return rgb;
}

std::vector<std::uint8_t> capture_frame(ModelInstance& m, DrawContext& dc, const ViewCamera& v, int width,
                                        int height) {
    init_render_state(1.0);  // the viewer's aspect: other shapes stretch as its window would
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    apply_view_transform(v);
    draw_model_frame(m, dc, 0.0f);
    glPopMatrix();
    return read_back_rgb(width, height);
}

}  // namespace capture
