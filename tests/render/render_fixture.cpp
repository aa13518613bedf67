/*
 * Builds small submodels, loads them through a file on disk and turns GL feedback values into
 * triangles that tests can compare. Vertices and normals are added first, because the command
 * stream refers to them by the returned indices. The capture needs a current GL context and leaves
 * its viewport, identity matrices and disabled depth test in place.
 */
#include "tests/render/render_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace renderfix {

int add_vertex(model_writer::Submodel& sm, model_writer::Vec p, std::uint8_t bone) {
    sm.vertices.push_back(p);
    sm.vertex_bones.push_back(bone);
    return int(sm.vertices.size()) - 1;
}

int add_normal(model_writer::Submodel& sm, std::size_t mesh, model_writer::Vec n, std::uint8_t bone) {
    sm.normals.push_back(n);
    sm.normal_bones.push_back(bone);
    // Normals of all meshes share one array, so the mesh's count has to grow with it.
    sm.meshes.at(mesh).normal_count += 1;
    return int(sm.normals.size()) - 1;
}

model_writer::Submodel triangle_submodel(float x, float y) {
    model_writer::Submodel sm;
    sm.name = "triangle";
    sm.meshes.resize(1);
    const int v0 = add_vertex(sm, {x, y, 0});
    const int v1 = add_vertex(sm, {x + 0.1f, y, 0});
    const int v2 = add_vertex(sm, {x, y + 0.1f, 0});
    const int n = add_normal(sm, 0, {0, 0, 1});
    auto& cmd = sm.meshes[0].commands;
    // A positive count opens a strip of that many vertices; the 0 pushed last ends the stream.
    cmd.push_back(3);
    model_writer::push_vertex(cmd, v0, n, 0, 0);
    model_writer::push_vertex(cmd, v1, n, 1, 0);
    model_writer::push_vertex(cmd, v2, n, 0, 1);
    cmd.push_back(0);
    return sm;
}

void load(ModelInstance& m, const model_writer::Model& model, const std::string& name, mdl::TextureUploader upload) {
    const std::string path = testfs::temp_path(name + ".mdl");
    model_writer::write(model, path);
    const mdl::LoadError e = m.load_with(path, mdl::read_disk_file, upload);
    ASSERT_FALSE(e) << e.message();
}

std::vector<Triangle> capture_draw(ModelInstance& m, DrawContext& dc) {
    constexpr int kWindow = 512;
    constexpr int kFloatsPerVertex = 3 + 4 + 4;  // GL_3D_COLOR_TEXTURE
    static GLfloat buffer[1 << 16];

    glViewport(0, 0, kWindow, kWindow);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDepthRange(0.0, 1.0);
    // GL accepts this call only outside feedback mode. A triangle takes 2 + 3 * 11 = 35 values, so
    // 65536 hold 1872 triangles.
    glFeedbackBuffer(GLsizei(sizeof buffer / sizeof buffer[0]), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    m.draw(dc);
    // Leaving feedback mode yields the number of values written, or a negative number on overflow,
    // which skips the loop below.
    const GLint used = glRenderMode(GL_RENDER);

    std::vector<Triangle> out;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    for (GLint i = 0; i < used;) {
        const GLenum token = GLenum(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int n = int(buffer[i++]);
        EXPECT_EQ(n, 3) << "a strip or fan reaches GL as triangles";
        Triangle tri{};
        for (int k = 0; k < n; ++k, i += kFloatsPerVertex) {
            // Extra vertices are dropped, but i still steps over them to reach the next token.
            if (k >= 3) continue;
            // For example, x = 384 gives 384 / 256 - 1 = 0.5.
            const GLfloat* f = buffer + i;
            // Window coordinates back to model units.
            tri[k] = FeedbackVertex{f[0] / (kWindow / 2) - 1.0f, f[1] / (kWindow / 2) - 1.0f, f[2] * 2.0f - 1.0f,
                                    f[3], f[4], f[5], f[6], f[7], f[8]};
        }
        out.push_back(tri);
    }
    return out;
}

mdl::TextureRecord texture_record(const ModelInstance& m, int index) {
    // The record points into the texture source's bytes, and index is not range-checked.
    return mdl::TextureRecord{m.texture_source->data() + m.texture_header().texture_offset() +
                              std::size_t(index) * mdl::TextureRecord::kSize};
}

}  // namespace renderfix
