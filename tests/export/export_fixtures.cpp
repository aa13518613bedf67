// The models the export tests convert, made by the model writer. "rig"
// gathers every feature an export carries: a hierarchy with two roots,
// controllers whose start values move bones, motion flags, a group file, a
// texture file with flat, chrome and unused textures, strips and fans, a
// mesh that draws nothing, three body parts with six bodies, held values,
// a successor that is not the next frame's value, partial and full blends,
// a one-frame and a frozen sequence, names that are not UTF-8 or empty, and
// triangles that can never be seen beside one whose corners meet only at
// rest. "plain" keeps its textures in the main file; "bare" has nothing to
// draw.
#include "tests/export/export_fixtures.h"

#include <cmath>

#include "model/model_format.h"

namespace exportfix {

namespace {

using model_writer::Vec;

int add_vertex(model_writer::Submodel& sm, int bone, Vec p) {
    sm.vertices.push_back(p);
    sm.vertex_bones.push_back(std::uint8_t(bone));
    return int(sm.vertices.size()) - 1;
}

// Normals belong to meshes in mesh order, so a mesh's normals are added
// while it is the last mesh.
int add_normal(model_writer::Submodel& sm, int bone, Vec n) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    sm.normals.push_back({n.x / len, n.y / len, n.z / len});
    sm.normal_bones.push_back(std::uint8_t(bone));
    sm.meshes.back().normal_count += 1;
    return int(sm.normals.size()) - 1;
}

// Appends one strip (count > 0) or fan (count < 0) to the last mesh: points
// on `bone`, each with its own normal on `normal_bone`, texels spread over
// the texture.
void add_run(model_writer::Submodel& sm, bool fan, int bone, int normal_bone, const std::vector<Vec>& points, int tex_w,
             int tex_h) {
    auto& cmd = sm.meshes.back().commands;
    cmd.push_back(std::int16_t(fan ? -int(points.size()) : int(points.size())));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec& p = points[i];
        const int v = add_vertex(sm, bone, p);
        const int n = add_normal(sm, normal_bone, {p.x + 0.3f, p.y - 0.2f, p.z + 1.0f});
        model_writer::push_vertex(cmd, v, n, int(i) * tex_w / 4, (int(i) % 3) * tex_h / 2);
    }
}

void end_mesh(model_writer::Submodel& sm) { sm.meshes.back().commands.push_back(0); }

// A vertex group of the last mesh on a new vertex (and normal) at `p` on
// `bone`; returns the vertex index.
int add_corner(model_writer::Submodel& sm, int bone, Vec p, int s, int t) {
    const int v = add_vertex(sm, bone, p);
    model_writer::push_vertex(sm.meshes.back().commands, v, add_normal(sm, bone, {0.2f, 0.1f, 1}), s, t);
    return v;
}

// A mesh of triangles that can never be seen, and of one that can: the
// export leaves out the first and keeps the second.
void add_unseen_triangles(model_writer::Submodel& sm) {
    sm.meshes.push_back({0, 0, {}});
    auto& cmd = sm.meshes.back().commands;
    // Corners that meet at rest on different bones: the root's (5, 0, 0)
    // and the arm's origin are one place at rest, two in a pose. Kept.
    cmd.push_back(3);
    add_corner(sm, 0, {5, 0, 0}, 0, 0);
    add_corner(sm, 0, {6, 0, 1}, 1, 0);
    add_corner(sm, 1, {0, 0, 0}, 2, 1);
    // A strip that repeats a stored vertex: its first two triangles use it
    // twice and are left out, the third is kept.
    cmd.push_back(5);
    add_corner(sm, 0, {0, 0, 3}, 0, 0);
    const int twice = add_corner(sm, 0, {1, 0, 3}, 1, 0);
    model_writer::push_vertex(cmd, twice, int(sm.normals.size()) - 1, 1, 0);
    add_corner(sm, 0, {1, 1, 3}, 1, 1);
    add_corner(sm, 0, {0, 1, 4}, 0, 1);
    // A fan with two stored vertices at one place on one bone: the triangle
    // that holds both is left out, the next one is kept.
    cmd.push_back(-4);
    add_corner(sm, 3, {0, 0, 0}, 0, 0);
    add_corner(sm, 3, {1, 0, 0}, 1, 0);
    add_corner(sm, 3, {1, 0, 0}, 2, 0);
    add_corner(sm, 3, {0, 1, 0}, 0, 1);
    end_mesh(sm);
}

struct RunSpec {
    bool fan;
    int bone, normal_bone;
    std::vector<Vec> points;
};

// A submodel of one mesh that draws with texture record `texture`, whose
// size the texels are spread over.
model_writer::Submodel one_mesh(const std::string& name, int texture, int tex_w, int tex_h, const std::vector<RunSpec>& runs) {
    model_writer::Submodel sm;
    sm.name = name;
    sm.meshes.push_back({texture, 0, {}});
    for (const RunSpec& r : runs) add_run(sm, r.fan, r.bone, r.normal_bone, r.points, tex_w, tex_h);
    end_mesh(sm);
    return sm;
}

model_writer::Texture texture(const std::string& name, std::int32_t flags, int w, int h, int seed) {
    model_writer::Texture t;
    t.name = name;
    t.flags = flags;
    t.width = w;
    t.height = h;
    for (int i = 0; i < w * h; ++i) t.pixels.push_back(std::uint8_t((i * 7 + seed * 31) % 256));
    for (int i = 0; i < 768; ++i) t.palette[std::size_t(i)] = std::uint8_t((i * 13 + seed * 5) % 256);
    return t;
}

std::vector<std::int16_t> ramp(int frames, int start, int step) {
    std::vector<std::int16_t> v;
    for (int f = 0; f < frames; ++f) v.push_back(std::int16_t(start + step * f));
    return v;
}

model_writer::Sequence sequence(const std::string& name, float fps, int frames, int bones, int anims = 1) {
    model_writer::Sequence s;
    s.name = name;
    s.fps = fps;
    s.frame_count = frames;
    s.blend_count = anims;
    s.anims.resize(std::size_t(anims));
    for (auto& a : s.anims) a.bones.resize(std::size_t(bones));
    return s;
}

}  // namespace

model_writer::Model rig_model() {
    model_writer::Model m;
    constexpr int kBones = 5;
    m.bones.resize(kBones);
    m.bones[0].name = "root";
    m.bones[0].base = {0, 0, 10, 0, 0, 0};
    m.bones[0].scale = {0.01f, 0.01f, 0.1f, 0.01f, 0.01f, 0.01f};
    // 32 bytes without a NUL, the last one the first half of a two-byte
    // character whose second half the field cuts off: "arm", underscores, U+FFFD.
    m.bones[1].name = "arm" + std::string(28, '_') + "\xc3\xa9";
    m.bones[1].parent = 0;
    m.bones[1].base = {5, 0, 0, 0, 0, 0.3f};
    m.bones[1].scale = {1, 1, 1, 0.01f, 0.01f, 0.01f};
    m.bones[1].controller_slot[5] = 0;
    // "h\u00e9" and then ill-formed parts, each one U+FFFD: E0 (80 cannot follow
    // it), 80, ED (A0 would make a surrogate), A0, 80, and F0 9F 98 (a four-byte
    // sequence cut short by the end).
    m.bones[2].name = "h\xc3\xa9\xe0\x80\xed\xa0\x80\xf0\x9f\x98";
    m.bones[2].parent = 1;
    m.bones[2].base = {4, 0, 0, 0.1f, 0, 0};
    m.bones[2].scale = {0.1f, 0.1f, 0.1f, 0.0005f, 0.01f, 0.01f};
    m.bones[2].controller_slot[0] = 1;
    // Not UTF-8: exported as U+FFFD "bad" U+FFFD.
    m.bones[3].name = std::string("\xff") + "bad\xc3";
    m.bones[3].parent = 0;
    m.bones[3].base = {0, 3, 2, 0, 0.2f, 0};
    m.bones[3].scale = {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.001f};
    m.bones[3].controller_slot[4] = 3;
    m.bones[4].name = "";  // exported as "bone 4"
    m.bones[4].base = {0, -6, 0, 0, 0, 1.0f};
    m.bones[4].scale = {1, 1, 1, 0.01f, 0.01f, 0.01f};
    m.bones[4].controller_slot[2] = 2;

    // At the value 0: 10 degrees (clamped to start), 2 units, 1 unit (the
    // auxiliary channel), and a wrapping turn whose reversed range stores 255.
    m.controllers = {{mdl::CTL_TURN_Z, 10, 100, 0},
                     {mdl::CTL_MOVE_X, 2, 5, 1},
                     {mdl::CTL_MOVE_Z, 1, 3, 4},
                     {mdl::CTL_TURN_Y | mdl::CTL_WRAP, 30, 0, 2}};

    // idle: a position held through frame 1 then jumping; an arm turn that
    // eases; a hand turn in steps inside the closeness bound (held, then
    // jumping); a run whose values outnumber its frames, so frame 1 heads for
    // a value frame 2 never takes.
    model_writer::Sequence idle = sequence("idle", 10, 6, kBones);
    idle.anims[0].bones[0][0] = model_writer::runs({{2, 2, {0, 100}}, {2, 4, {200, 300}}});
    idle.anims[0].bones[1][5] = model_writer::compress({0, 10, 20, 20, 20, 40});
    idle.anims[0].bones[2][3] = model_writer::compress(ramp(6, 0, 1));
    idle.anims[0].bones[3][5] = model_writer::runs({{3, 2, {0, 50, 999}}, {1, 4, {10}}});
    idle.anims[0].bones[3][1] = model_writer::runs({{3, 2, {0, 50, 999}}, {1, 4, {10}}});
    m.sequences.push_back(idle);

    // walk: in the group file; its forward travel is taken out by the motion flags.
    model_writer::Sequence walk = sequence("walk", 15, 8, kBones);
    walk.group = 1;
    walk.motion_flags = mdl::MOTION_X | mdl::MOTION_Y;
    walk.motion_bone = 0;
    walk.anims[0].bones[0][0] = model_writer::compress(ramp(8, 0, 100));
    walk.anims[0].bones[0][1] = model_writer::compress(ramp(8, 0, -50));
    walk.anims[0].bones[0][2] = model_writer::compress({0, 3, 6, 3, 0, 3, 6, 3});
    walk.anims[0].bones[1][5] = model_writer::compress(ramp(8, -20, 6));
    walk.anims[0].bones[2][4] = model_writer::compress(ramp(8, 0, 4));
    // A turn stored past a full turn and then just above 0: the same rotation
    // on the far side of the quaternion sphere, which the keys must not cross.
    walk.anims[0].bones[4][5] = model_writer::compress({560, 600, 620, -8, 12, 40, 60, 80});
    m.sequences.push_back(walk);

    // aim: four animations blended over yaw and pitch; both axes' settings
    // for the value 0 fall mid-range, so the blend is partial.
    model_writer::Sequence aim = sequence("aim", 10, 5, kBones, 4);
    aim.blend_type = {mdl::CTL_TURN_Z, mdl::CTL_TURN_X};
    aim.blend_start = {-45, -30};
    aim.blend_end = {45, 30};
    // Each animation turns the arm about another axis, a quarter radian a
    // frame, so the blend of their slerps curves away from any one slerp.
    for (int a = 0; a < 4; ++a) {
        auto& arm = aim.anims[std::size_t(a)].bones[1];
        arm[3 + a % 3] = model_writer::compress(ramp(5, a == 3 ? 60 : -40, a == 3 ? -25 : 25));
        if (a == 3) arm[4] = model_writer::compress(ramp(5, -30, 25));
        aim.anims[std::size_t(a)].bones[2][2] = model_writer::compress(ramp(5, 10 * a, 5));
    }
    m.sequences.push_back(aim);

    model_writer::Sequence pose = sequence("pose", 10, 1, kBones);
    pose.anims[0].bones[1][5] = model_writer::compress({30});
    m.sequences.push_back(pose);

    // A name that fills its 32 bytes without a terminator, one byte not
    // UTF-8; a two-way blend whose setting for the value 0 is its first end.
    model_writer::Sequence wave = sequence(std::string("wave\xfe") + std::string(27, 'o'), 20, 3, kBones, 2);
    wave.blend_type = {mdl::CTL_MOVE_X, 0};
    wave.blend_start = {0, 0};
    wave.blend_end = {10, 0};
    wave.anims[0].bones[1][3] = model_writer::compress({0, 20, 40});
    wave.anims[1].bones[1][3] = model_writer::compress({90, 70, 50});
    m.sequences.push_back(wave);

    // No rate: the viewer's clock never leaves frame 0.
    model_writer::Sequence frozen = sequence("frozen", 0, 4, kBones);
    frozen.anims[0].bones[1][5] = model_writer::compress({50, 60, 70, 80});
    m.sequences.push_back(frozen);

    m.separate_textures = true;
    // Names: a 64-byte one without a terminator, one not UTF-8 ("chrome"
    // U+FFFD), an empty one (exported as "texture 3").
    m.textures = {texture(std::string(63, 'p') + "l", 0, 4, 2, 1), texture("glow", mdl::TEX_FLAT, 3, 5, 2),
                  texture("chrome\xff", mdl::TEX_CHROME, 8, 4, 3),
                  texture("", mdl::TEX_FLAT | mdl::TEX_CHROME, 2, 2, 4), texture("unused", 0, 5, 3, 5)};
    // The viewer draws with family 0; family 1 would pick other textures.
    m.skins = {{0, 1, 2, 3}, {3, 2, 1, 0}};

    model_writer::BodyPart body;
    body.name = "body";
    {
        model_writer::Submodel sm;
        sm.name = "torso";
        sm.meshes.push_back({0, 0, {}});
        add_run(sm, false, 0, 0, {{0, 0, 0}, {2, 0, 1}, {0, 1, 2}, {2, 1, 3}, {0, 2, 4}}, 4, 2);
        add_run(sm, true, 1, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 1}}, 4, 2);
        add_run(sm, false, 1, 1, {{3, 3, 3}, {4, 4, 4}}, 4, 2);  // two vertices: no triangle
        end_mesh(sm);
        sm.meshes.push_back({1, 0, {}});  // draws nothing at all: left out
        add_run(sm, false, 0, 0, {{1, 1, 1}, {2, 2, 2}}, 3, 5);
        end_mesh(sm);
        sm.meshes.push_back({1, 0, {}});
        add_run(sm, true, 2, 2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}, {-1, 0.5f, 0}}, 3, 5);
        end_mesh(sm);
        sm.meshes.push_back({2, 0, {}});
        add_run(sm, false, 3, 0, {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}}, 8, 4);
        end_mesh(sm);
        // A corner used twice with the same vertex, normal and texels is one
        // glTF vertex; reuse the torso's first group in a fan of its own.
        auto& cmd = sm.meshes[0].commands;
        cmd.pop_back();
        cmd.push_back(-3);
        model_writer::push_vertex(cmd, 0, 0, 0, 0);
        model_writer::push_vertex(cmd, 2, 2, 2, 0);
        model_writer::push_vertex(cmd, 1, 1, 1, 1);
        cmd.push_back(0);
        add_unseen_triangles(sm);
        body.submodels.push_back(sm);
    }
    m.body_parts.push_back(body);

    model_writer::BodyPart head;
    head.name = "head";
    head.body_divisor = 1;
    head.submodels.push_back(one_mesh("dome", 3, 2, 2, {{true, 4, 4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}}}));
    head.submodels.push_back(one_mesh("lan\xfftern", 0, 4, 2, {{false, 0, 0, {{0, 0, 5}, {1, 0, 5}, {0, 1, 6}}}}));
    m.body_parts.push_back(head);

    model_writer::BodyPart tail;
    tail.name = "";  // exported as "part 2"
    tail.body_divisor = 2;
    tail.submodels.push_back(model_writer::Submodel{"none", {}, {}, {}, {}, {}});
    // Exported as "submodel 1".
    tail.submodels.push_back(one_mesh("", 0, 4, 2, {{false, 2, 2, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}}}));
    tail.submodels.push_back(
        one_mesh("long", 2, 8, 4, {{false, 1, 1, {{0, 0, 0}, {0, 1, 0}, {2, 0, 1}, {2, 1, 1}, {4, 0, 0}, {4, 1, 0}}}}));
    m.body_parts.push_back(tail);
    return m;
}

model_writer::Model plain_model() {
    model_writer::Model m;
    m.bones.resize(2);
    m.bones[0].name = "base";
    m.bones[1].name = "top";
    m.bones[1].parent = 0;
    m.bones[1].base = {0, 0, 20, 0.5f, 0, 0};
    m.bones[1].scale = {1, 1, 1, 0.01f, 0.01f, 0.01f};
    model_writer::Sequence nod = sequence("nod", 12, 4, 2);
    nod.anims[0].bones[1][3] = model_writer::compress({0, 30, 60, 30});
    m.sequences.push_back(nod);
    m.textures = {texture("skin", 0, 16, 8, 7)};
    m.skins = {{0}};
    model_writer::BodyPart part;
    part.name = "post";
    part.submodels.push_back(one_mesh("post", 0, 16, 8,
                                      {{true, 0, 0, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
                                       {false, 1, 1, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}}}}));
    m.body_parts.push_back(part);
    return m;
}

model_writer::Model bare_model() {
    model_writer::Model m;
    m.bones.resize(1);
    m.bones[0].name = "only";
    m.bones[0].base = {1, 2, 3, 0, 0, 0.5f};
    m.sequences.push_back(sequence("still", 10, 1, 1));
    m.separate_textures = true;  // a texture file that holds no texture
    return m;
}

void write_all(const std::string& dir) {
    model_writer::write(rig_model(), dir + "/rig.mdl");
    model_writer::write(plain_model(), dir + "/plain.mdl");
    model_writer::write(bare_model(), dir + "/bare.mdl");
}

}  // namespace exportfix
