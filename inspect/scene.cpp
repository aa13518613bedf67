#include "inspect/scene.h"

#include <GL/glx.h>

#include "pose/pose.h"
#include "tools/capture/frame_capture.h"
#include "tools/capture/offscreen_gl.h"
#include "tools/capture/png_file.h"

namespace inspect {

namespace {

// Each bone as a line from its parent and a point, from the bone transforms
// of the pose just drawn, over the model: depth test and texturing off.
void draw_skeleton(const ModelInstance& m) {
    const int bones = m.main_header().bone_count();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    glColor3f(1.0f, 0.85f, 0.1f);
    glBegin(GL_LINES);
    for (int b = 0; b < bones; ++b) {
        const int parent = m.bone_record(b).parent();
        if (parent < 0) continue;
        const Mat34& p = m.pose.bone_transform[parent];
        const Mat34& c = m.pose.bone_transform[b];
        glVertex3f(p[0][3], p[1][3], p[2][3]);
        glVertex3f(c[0][3], c[1][3], c[2][3]);
    }
    glEnd();
    glPointSize(5.0f);
    glColor3f(1.0f, 0.25f, 0.2f);
    glBegin(GL_POINTS);
    for (int b = 0; b < bones; ++b) {
        const Mat34& c = m.pose.bone_transform[b];
        glVertex3f(c[0][3], c[1][3], c[2][3]);
    }
    glEnd();
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace

void draw_scene(ModelInstance& m, DrawContext& dc, const Settings& s, const ViewCamera& camera, int x, int y, int width,
                int height) {
    init_render_state(double(width) / double(height));
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(s.background[0], s.background[1], s.background[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    glPushMatrix();
    apply_view_transform(camera);
    apply_frame_depth_state();
    if (s.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    m.draw(dc);
    if (s.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The model's placement (origin and angles) stays zero, so the bone
    // transforms are already in the space the view transform set up.
    if (s.skeleton) draw_skeleton(m);
    glPopMatrix();
}

bool write_shot(ModelInstance& m, DrawContext& dc, const Settings& s, const ViewCamera& camera, const ShotRequest& shot,
                ShotContext& last_shot, std::string& error) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable draw = glXGetCurrentDrawable();
    const GLXDrawable read = glXGetCurrentReadDrawable();
    const GLXContext window = glXGetCurrentContext();
    if (!display || !window) {
        error = "no GL context to share textures with";
        return false;
    }
    // The model's textures live in the window's context; the offscreen one
    // shares them, or the picture would come out untextured.
    if (last_shot.context.made() && last_shot.width == shot.width && last_shot.height == shot.height) {
        if (!capture::make_current(last_shot.context)) {
            glXMakeContextCurrent(display, draw, read, window);
            error = "cannot make the offscreen GL context current";
            return false;
        }
    } else {
        // Another size: the old pbuffer goes, so saving at many window sizes
        // keeps one picture's memory, not one per size.
        capture::destroy_offscreen_context(last_shot.context);
        last_shot = {};
        capture::OffscreenContext c;
        if (!capture::make_shared_offscreen_context(shot.width, shot.height, {display, window}, c, error)) {
            glXMakeContextCurrent(display, draw, read, window);
            return false;
        }
        last_shot = {c, shot.width, shot.height};
    }
    draw_scene(m, dc, s, camera, 0, 0, shot.width, shot.height);
    const std::vector<std::uint8_t> rgb = capture::read_back_rgb(shot.width, shot.height);
    glXMakeContextCurrent(display, draw, read, window);
    return capture::write_png_rgb(shot.path, shot.width, shot.height, rgb, error);
}

}  // namespace inspect
