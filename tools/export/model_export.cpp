// The still parts of an export: skeleton, meshes and textures.
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "model/command_stream.h"
#include "model/model_rules.h"
#include "render/submodel_passes.h"
#include "tools/common/record_names.h"
#include "tools/export/export_model.h"
#include "tools/export/gltf_space.h"

namespace gltf_export {

namespace {

// Affine map in double: rows of (3x3 rotation part, translation).
struct Affine {
    // The fourth row, 0 0 0 1, is implied; compose and apply add the translation column on that
    // basis.
    double m[3][4];
};

// Expects a unit quaternion in x, y, z, w order, which export_skeleton provides. With z and w both
// about 0.7071, the first column becomes (0, 1, 0): a quarter turn that takes +x to +y.
Affine rest_local(const BoneNode& b) {
    const double x = b.rotation[0], y = b.rotation[1], z = b.rotation[2], w = b.rotation[3];
    Affine a{{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), b.translation[0]},
              {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), b.translation[1]},
              {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), b.translation[2]}}};
    return a;
}

// The result applies c first and then p, so a child's local matrix goes on the right. The child's
// translation is rotated by p before p's own is added.
Affine compose(const Affine& p, const Affine& c) {
    Affine o;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            o.m[r][k] =
                p.m[r][0] * c.m[0][k] + p.m[r][1] * c.m[1][k] + p.m[r][2] * c.m[2][k] + (k == 3 ? p.m[r][3] : 0);
        }
    }
    return o;
}

// A general inverse rather than the transpose: the rotation of a float
// quaternion is orthonormal only to rounding, and readers rebuild the
// joint's matrix from the same floats.
Affine inverse(const Affine& a) {
    const double(&m)[3][4] = a.m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // Expanded along the first row, reusing the cofactors that also form the first column of the
    // inverse. It is 1 up to rounding for a unit quaternion; a NaN spreads to the inverse bind
    // matrix, where non_finite_part finds it.
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    Affine o;
    o.m[0][0] = c00 / det;
    o.m[1][0] = c01 / det;
    o.m[2][0] = c02 / det;
    o.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    o.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    o.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    o.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    o.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    o.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    // Undoes the translation with the rotation part just inverted, so it must come after the nine
    // entries above. An unrotated bone at (1, 2, 3) gets (-1, -2, -3).
    for (int r = 0; r < 3; ++r) o.m[r][3] = -(o.m[r][0] * m[0][3] + o.m[r][1] * m[1][3] + o.m[r][2] * m[2][3]);
    return o;
}

void apply(const Affine& a, const double v[3], bool with_translation, double out[3]) {
    for (int r = 0; r < 3; ++r) {
        out[r] = a.m[r][0] * v[0] + a.m[r][1] * v[1] + a.m[r][2] * v[2] + (with_translation ? a.m[r][3] : 0.0);
    }
}

// The rest model-space matrix of every bone, composed from the node values
// exactly as a glTF reader composes them.
std::vector<Affine> rest_matrices(const std::vector<BoneNode>& bones) {
    std::vector<Affine> rest(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Affine local = rest_local(bones[i]);
        // One forward pass is enough only because a parent is expected before its children: a
        // later parent's matrix would still be all zeros. A negative parent marks a root. A root
        // at z 10 with an unrotated child at z 5 puts the child at z 15.
        rest[i] = bones[i].parent < 0 ? local : compose(rest[std::size_t(bones[i].parent)], local);
    }
    return rest;
}

// One vertex group of a command stream.
struct Corner {
    // All four numbers form the key, since a glTF index picks position, normal and texture
    // coordinate together. One vertex used with two different s values therefore becomes two
    // exported vertices.
    int vertex, normal, s, t;
    bool operator<(const Corner& o) const {
        return std::tie(vertex, normal, s, t) < std::tie(o.vertex, o.normal, o.s, o.t);
    }
};

using Triangle = std::array<Corner, 3>;

// The triangles of one command stream in the viewer's winding: a strip's odd
// triangles swap their first two corners, as GL orders them; a fan turns
// about its first vertex.
std::vector<Triangle> stream_triangles(const std::uint8_t* cmd) {
    std::vector<Triangle> out;
    std::vector<Corner> run;
    for (mdl::CommandStream stream{cmd}; const mdl::CommandStrip strip = stream.next();) {
        run.clear();
        for (const mdl::CommandGroup g : strip) run.push_back({g.vertex(), g.normal(), g.s(), g.t()});
        for (std::size_t k = 0; k + 2 < run.size(); ++k) {
            const Corner& a = run[strip.fan ? 0 : k];
            const Corner& b = run[k + 1];
            const Corner& c = run[k + 2];
            out.push_back(!strip.fan && (k & 1) ? Triangle{b, a, c} : Triangle{a, b, c});
        }
    }
    return out;
}

// Whether a triangle has no area in any pose: two of its corners are one
// stored vertex, or stored vertices at the same place on the same bone.
// Corners that meet only at rest, on different bones, can part in a pose
// and are kept.
bool never_seen(const Triangle& tri, const std::uint8_t* base, const mdl::SubmodelRecord& sm) {
    const auto same_point = [&](int u, int v) {
        if (u == v) return true;
        if (base[sm.vertex_bone_offset() + u] != base[sm.vertex_bone_offset() + v]) return false;
        const Vec3 a = load_vec3(base + sm.vertex_offset() + mdl::kVec3Size * std::size_t(u));
        const Vec3 b = load_vec3(base + sm.vertex_offset() + mdl::kVec3Size * std::size_t(v));
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    };
    return same_point(tri[0].vertex, tri[1].vertex) || same_point(tri[1].vertex, tri[2].vertex) ||
           same_point(tri[0].vertex, tri[2].vertex);
}

}  // namespace

std::string model_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    return tools::utf8_text(file);
}

void export_skeleton(const ModelInstance& m, ExportModel& out) {
    const int count = m.main_header().bone_count();
    out.bones.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const mdl::BoneRecord rec = m.bone_record(i);
        BoneNode& b = out.bones[std::size_t(i)];
        b.name = tools::utf8_text(tools::name_or(mdl::record_name(rec), "bone " + std::to_string(i)));
        b.parent = rec.parent();
        Vec3 angles{{rec.base(3), rec.base(4), rec.base(5)}};
        Quat q;
        euler_to_quat(angles, q);
        const double len =
            std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
        double rotation[4], translation[3];
        for (int c = 0; c < 4; ++c) rotation[c] = q[c] / len;
        for (int c = 0; c < 3; ++c) translation[c] = double(rec.base(c)) * out.scale;
        // The root bones carry the turn into glTF's axes; the others are
        // relative to their parents and keep their values.
        if (b.parent < 0) {
            const double r[4] = {rotation[0], rotation[1], rotation[2], rotation[3]};
            const double t[3] = {translation[0], translation[1], translation[2]};
            axis_rotation(r, rotation);
            axis_point(t, translation);
        }
        for (int c = 0; c < 4; ++c) b.rotation[c] = float(rotation[c]);
        for (int c = 0; c < 3; ++c) b.translation[c] = float(translation[c]);
    }
    const std::vector<Affine> rest = rest_matrices(out.bones);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const Affine inv = inverse(rest[i]);
        float* ibm = out.bones[i].inverse_bind;
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r) ibm[4 * c + r] = float(inv.m[r][c]);
            ibm[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
        }
    }
}

void export_meshes(ModelInstance& m, int body, ExportModel& out) {
    const std::vector<Affine> rest = rest_matrices(out.bones);
    const std::uint8_t* base = m.header.data();
    m.set_body(body);
    const int parts = m.main_header().body_part_count();
    for (int part = 0; part < parts; ++part) {
        // The viewer's own selection, so the body digits are read as it reads them.
        m.select_submodel(part);
        const mdl::SubmodelRecord sm = m.submodel;
        const SkinRow row = resolve_skin_row(m);
        MeshOut mesh;
        const mdl::BodyPartRecord bp{base + m.main_header().body_part_offset() +
                                     mdl::BodyPartRecord::kSize * std::size_t(part)};
        mesh.part = part;
        mesh.submodel = int(std::size_t(sm.at - (base + bp.submodel_offset())) / mdl::SubmodelRecord::kSize);
        mesh.name = tools::utf8_text(tools::name_or(mdl::record_name(bp), "part " + std::to_string(part))) + "/" +
                    tools::utf8_text(tools::name_or(mdl::record_name(sm), "submodel " + std::to_string(mesh.submodel)));
        const std::uint8_t* meshes = base + sm.mesh_offset();
        for (int i = 0; i < sm.mesh_count(); ++i) {
            const mdl::MeshRecord rec{meshes + mdl::MeshRecord::kSize * std::size_t(i)};
            const int texture = mesh_texture_index(row, rec);
            const mdl::TextureRecord tex = mesh_texture(row, rec);
            // The viewer's texel scale: the record's own size, held as float.
            const float su = float(1.0 / tex.width());
            const float tu = float(1.0 / tex.height());
            Primitive prim;
            prim.material = texture;
            std::map<Corner, std::uint32_t> index_of;
            for (const Triangle& tri : stream_triangles(base + rec.command_offset())) {
                if (never_seen(tri, base, sm)) continue;
                for (const Corner& c : tri) {
                    const auto [it, fresh] = index_of.emplace(c, std::uint32_t(index_of.size()));
                    prim.indices.push_back(it->second);
                    if (!fresh) continue;
                    const int vb = base[sm.vertex_bone_offset() + c.vertex];
                    const int nb = base[sm.normal_bone_offset() + c.normal];
                    const Vec3 v = load_vec3(base + sm.vertex_offset() + mdl::kVec3Size * std::size_t(c.vertex));
                    const Vec3 n = load_vec3(base + sm.normal_offset() + mdl::kVec3Size * std::size_t(c.normal));
                    // The rest matrices hold the axis change and the scale of
                    // the translations; the stored vertex takes the scale here.
                    const double scaled[3] = {v[0] * out.scale, v[1] * out.scale, v[2] * out.scale};
                    const double normal[3] = {n[0], n[1], n[2]};
                    double p[3], d[3];
                    apply(rest[std::size_t(vb)], scaled, true, p);
                    apply(rest[std::size_t(nb)], normal, false, d);
                    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    // A zero normal has no direction to keep; glTF needs a unit
                    // one: glTF's up.
                    if (!(len > 0) || !std::isfinite(len)) d[0] = d[2] = 0, d[1] = 1, len = 1;
                    for (int k = 0; k < 3; ++k) {
                        prim.positions.push_back(float(p[k]));
                        prim.normals.push_back(float(d[k] / len));
                    }
                    prim.texcoords.push_back(float(c.s * double(su)));
                    prim.texcoords.push_back(float(c.t * double(tu)));
                    prim.joints.push_back(std::uint8_t(vb));
                }
            }
            // A mesh that draws no triangle is left out.
            if (!prim.indices.empty()) mesh.primitives.push_back(std::move(prim));
        }
        if (!mesh.primitives.empty()) out.meshes.push_back(std::move(mesh));
    }
}

bool export_textures(const ModelInstance& m, ExportModel& out, std::string& error) {
    const mdl::ModelHeader th = m.texture_header();
    if (th.texture_offset() == 0) return true;
    const std::uint8_t* file = m.texture_source->data();
    for (int i = 0; i < th.texture_count(); ++i) {
        const mdl::TextureRecord tex{file + th.texture_offset() + mdl::TextureRecord::kSize * std::size_t(i)};
        TextureOut t;
        t.name = tools::utf8_text(tools::name_or(mdl::record_name(tex), "texture " + std::to_string(i)));
        t.flags = tex.flags();
        t.width = tex.width();
        t.height = tex.height();
        // Loaded without upload, so pixel_offset still holds the file offset.
        const std::uint8_t* pixels = file + tex.pixel_offset();
        const std::size_t count = std::size_t(t.width) * std::size_t(t.height);
        const std::uint8_t* palette = pixels + count;
        std::vector<std::uint8_t> rgb(count * 3);
        for (std::size_t p = 0; p < count; ++p) std::memcpy(&rgb[3 * p], palette + 3 * std::size_t(pixels[p]), 3);
        if (!encode_png_rgb(t.width, t.height, rgb, t.png)) {
            error = "texture " + std::to_string(i) + " could not be encoded as PNG";
            return false;
        }
        out.textures.push_back(std::move(t));
    }
    return true;
}

namespace {

bool finite(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

bool finite(const std::vector<float>& v) { return finite(v.data(), v.size()); }

}  // namespace

std::string non_finite_part(const ExportModel& model) {
    for (std::size_t b = 0; b < model.bones.size(); ++b) {
        const BoneNode& n = model.bones[b];
        if (!finite(n.translation, 3) || !finite(n.rotation, 4) || !finite(n.inverse_bind, 16)) {
            return "bone " + std::to_string(b) + "'s rest pose";
        }
    }
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
        for (const Primitive& p : model.meshes[m].primitives) {
            // Normals and texture coordinates are finite by construction.
            if (!finite(p.positions)) {
                return "a vertex of part " + std::to_string(model.meshes[m].part) + " submodel " +
                       std::to_string(model.meshes[m].submodel);
            }
        }
    }
    for (const AnimationOut& a : model.animations) {
        for (std::size_t b = 0; b < a.translations.size(); ++b) {
            if (!finite(a.translations[b]) || !finite(a.rotations[b])) {
                return "bone " + std::to_string(b) + "'s pose in sequence " + std::to_string(a.sequence);
            }
        }
    }
    return {};
}

double model_size(const ExportModel& model) {
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    for (const MeshOut& mesh : model.meshes) {
        for (const Primitive& p : mesh.primitives) {
            for (std::size_t v = 0; v + 2 < p.positions.size(); v += 3) {
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::fmin(lo[k], p.positions[v + std::size_t(k)]);
                    hi[k] = std::fmax(hi[k], p.positions[v + std::size_t(k)]);
                }
                any = true;
            }
        }
    }
    if (!any) {
        const std::vector<Affine> rest = rest_matrices(model.bones);
        for (const Affine& a : rest) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], a.m[k][3]);
                hi[k] = std::fmax(hi[k], a.m[k][3]);
            }
            any = true;
        }
    }
    if (!any) return 0.0;
    // Turning the axes permutes the box's sides; the scale is taken out.
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2])) /
           model.scale;
}

}  // namespace gltf_export
