/*
 * Builds a one-bone model out of textured boxes and writes a cut-off copy of it. figure_model puts
 * a floor plate and a choice of three figures on top of it, with box laying out the faces and
 * add_quad turning each face into vertices, a normal and a strip. Skin references in the meshes go
 * through the model's skin table to the two checker textures, so the order in which textures are
 * added matters.
 */
#include "tests/support/figure_model.h"

#include <cmath>
#include <fstream>

#include "tests/support/fixture_models.h"

namespace shellfix {
namespace {

constexpr int kTexSize = 8;

model_writer::Texture checker_texture(const std::string& name, std::array<std::uint8_t, 3> a,
                                      std::array<std::uint8_t, 3> b, int stripe) {
    model_writer::Texture t;
    t.name = name;
    t.width = kTexSize;
    t.height = kTexSize;
    for (int y = 0; y < kTexSize; ++y) {
        // Picks palette entry 0 or 1. Stripe 2 gives 2x2 checks; stripe 1 gives columns one pixel
        // wide that swap colours every two rows. stripe must not be 0.
        for (int x = 0; x < kTexSize; ++x) t.pixels.push_back(static_cast<std::uint8_t>(((x / stripe) + (y / 2)) % 2));
    }
    for (int c = 0; c < 3; ++c) {
        t.palette[c] = a[c];
        t.palette[3 + c] = b[c];
    }
    return t;
}

// Appends a quad (corners in ring order) to `mesh` of `sm` as one strip, with
// its own four vertices and one face normal.
void add_quad(model_writer::Submodel& sm, std::size_t mesh, model_writer::Vec p0, model_writer::Vec p1,
              model_writer::Vec p2, model_writer::Vec p3) {
    // The normal is (p1 - p0) x (p3 - p0), so corners listed counter-clockwise as seen from
    // outside make it point outwards: for the top face, +x and +y give +z. p0, p1 and p3 must not
    // lie on one line, or the length is 0.
    const model_writer::Vec e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const model_writer::Vec e2{p3.x - p0.x, p3.y - p0.y, p3.z - p0.z};
    model_writer::Vec n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / len, n.y / len, n.z / len};

    const int v = static_cast<int>(sm.vertices.size());
    const int normal = static_cast<int>(sm.normals.size());
    for (const model_writer::Vec& p : {p0, p1, p2, p3}) {
        sm.vertices.push_back(p);
        sm.vertex_bones.push_back(0);
    }
    sm.normals.push_back(n);
    sm.normal_bones.push_back(0);
    sm.meshes[mesh].normal_count += 1;

    auto& cmd = sm.meshes[mesh].commands;
    if (!cmd.empty()) cmd.pop_back();  // reopen the stream before its end marker
    cmd.push_back(4);
    model_writer::push_vertex(cmd, v + 0, normal, 0, 0);
    model_writer::push_vertex(cmd, v + 1, normal, kTexSize, 0);
    // Corner 3 comes before corner 2 because a strip zigzags: triangles 0, 1, 3 and 1, 3, 2 fill
    // the quad, where ring order would leave part of it uncovered.
    model_writer::push_vertex(cmd, v + 3, normal, 0, kTexSize);
    model_writer::push_vertex(cmd, v + 2, normal, kTexSize, kTexSize);
    cmd.push_back(0);
}

// An axis-aligned box standing on z = z0: sides in mesh 0, top in mesh 1.
model_writer::Submodel box(const std::string& name, float hx, float hy, float z0, float z1) {
    model_writer::Submodel sm;
    sm.name = name;
    sm.meshes.resize(2);
    // Through the skin table {0, 1} the sides get texture 1, "body", and the top texture 0,
    // "floor".
    sm.meshes[0].skin_ref = 1;
    sm.meshes[1].skin_ref = 0;
    const model_writer::Vec a{-hx, -hy, z0}, b{hx, -hy, z0}, c{hx, hy, z0}, d{-hx, hy, z0};
    const model_writer::Vec A{-hx, -hy, z1}, B{hx, -hy, z1}, C{hx, hy, z1}, D{-hx, hy, z1};
    // The four sides go round the box and the top follows. The underside gets no face.
    add_quad(sm, 0, a, b, B, A);
    add_quad(sm, 0, b, c, C, B);
    add_quad(sm, 0, c, d, D, C);
    add_quad(sm, 0, d, a, A, D);
    add_quad(sm, 1, A, B, C, D);
    return sm;
}

}  // namespace

const char* const kSequenceNames[kSequenceCount] = {"idle", "spin", "long_wave_sequence"};

model_writer::Model figure_model() {
    model_writer::Model m;
    model_writer::Bone root;
    root.name = "root";
    root.scale[5] = 0.01f;  // rotation about z in hundredths of a radian
    m.bones.push_back(root);

    m.sequences.push_back(testmodels::still_sequence(kSequenceNames[0], 1, 10, 1));
    model_writer::Sequence spin = testmodels::still_sequence(kSequenceNames[1], 1, 10, 11);
    std::vector<std::int16_t> turn;
    // At 0.01 radian per unit, frame 1 is 0.63 radian and frame 10 is 6.30, just over a full turn
    // of 6.28. Channel 5 below must match the scale set on the root bone.
    for (int f = 0; f < 11; ++f) turn.push_back(static_cast<std::int16_t>(f * 63));
    spin.anims[0].bones[0][5] = model_writer::compress(turn);
    m.sequences.push_back(spin);
    m.sequences.push_back(testmodels::still_sequence(kSequenceNames[2], 1, 30, 31));

    m.textures.push_back(checker_texture("floor", {200, 40, 40}, {240, 240, 240}, 2));
    m.textures.push_back(checker_texture("body", {40, 160, 60}, {230, 210, 40}, 1));
    m.skins = {{0, 1}};

    model_writer::BodyPart floor;
    floor.name = "floor";
    floor.submodels.push_back(box("plate", 60, 60, -4, 0));
    m.body_parts.push_back(floor);

    model_writer::BodyPart figure;
    figure.name = "figure";
    figure.submodels.push_back(box("column", 12, 12, 0, 70));
    figure.submodels.push_back(box("block", 30, 15, 0, 35));
    figure.submodels.push_back(box("pillar", 6, 25, 0, 90));
    // Has to stay the last part, since kBodyCount counts its submodels. The floor's single
    // submodel is what leaves its divisor at 1.
    m.body_parts.push_back(figure);
    return m;
}

void write_truncated_model(const std::string& path) {
    model_writer::Files files = model_writer::build(figure_model());
    // The header reaches beyond byte 100; its texture_offset alone is at 184.
    files.main.resize(100);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(files.main.data()), static_cast<std::streamsize>(files.main.size()));
}

}  // namespace shellfix
