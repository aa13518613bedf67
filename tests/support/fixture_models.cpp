/*
 * Small building blocks for test models: a still sequence, a one-bone model that uses it,
 * single-colour textures and a body part with one triangle. They return plain writer structures
 * that callers can extend before building a file.
 */
#include "tests/support/fixture_models.h"

namespace testmodels {

model_writer::Sequence still_sequence(const std::string& name, int bones, float fps, int frames) {
    model_writer::Sequence s;
    s.name = name;
    s.fps = fps;
    s.frame_count = frames;
    s.anims.resize(1);
    // The bones get no animation values, so they hold their base pose until a caller fills a
    // channel.
    s.anims[0].bones.resize(std::size_t(bones));
    return s;
}

model_writer::Model one_bone_model(model_writer::Vec position, const std::string& sequence) {
    model_writer::Model m;
    model_writer::Bone root;
    root.name = "root";
    root.base = {position.x, position.y, position.z, 0, 0, 0};
    m.bones.push_back(root);
    m.sequences.push_back(still_sequence(sequence));
    return m;
}

model_writer::Texture solid_texture(int width, int height, std::uint8_t index) {
    model_writer::Texture t;
    t.width = width;
    t.height = height;
    t.pixels.assign(std::size_t(width) * std::size_t(height), index);
    return t;
}

model_writer::Texture solid_texture(int width, int height, std::array<std::uint8_t, 3> rgb, std::int32_t flags) {
    // All pixels use index 0, so setting the first palette entry colours the whole picture.
    model_writer::Texture t = solid_texture(width, height, std::uint8_t(0));
    t.name = "solid";
    t.flags = flags;
    for (int c = 0; c < 3; ++c) t.palette[std::size_t(c)] = rgb[std::size_t(c)];
    return t;
}

model_writer::BodyPart triangle_part(int vertices, int normals) {
    model_writer::Submodel sm;
    sm.vertex_bones.assign(std::size_t(vertices), 0);
    sm.vertices.resize(std::size_t(vertices));
    sm.normal_bones.assign(std::size_t(normals), 0);
    sm.normals.resize(std::size_t(normals));
    model_writer::Mesh mesh;
    mesh.normal_count = normals;
    mesh.commands.push_back(3);
    // Needs at least 3 vertices and 1 normal. The modulo keeps normal indices in range: 2 normals
    // give 0, 1, 0, while 0 normals would divide by zero.
    for (int i = 0; i < 3; ++i) model_writer::push_vertex(mesh.commands, i, i % normals, i, i);
    mesh.commands.push_back(0);
    sm.meshes.push_back(mesh);
    model_writer::BodyPart part;
    part.name = "body";
    part.submodels.push_back(sm);
    return part;
}

}  // namespace testmodels
