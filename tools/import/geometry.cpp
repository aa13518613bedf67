// The scene's meshes as body parts: each glTF vertex bound to one bone and
// stored in its space, each primitive one mesh record drawn as strips.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include <meshoptimizer.h>

#include "tools/import/import_model.h"

namespace gltf_import {

namespace {

// The same cap is applied to vertices and to normals separately, so a submodel may hold up to 2048
// of each at once.
constexpr std::size_t kMaxPerSubmodel = 2048;  // vertices, and normals, of one submodel
constexpr std::size_t kPartNameBytes = 63;
// It feeds only the report's count of vertices under several joints. Positions still blend every
// nonzero weight, however small.
constexpr double kSharedWeight = 0.01;  // a second joint above this deforms the vertex
constexpr std::size_t kMaxStrip = 32766;  // an even length, within a 16-bit count

// A negative mode counts as unset and takes glTF's default, triangles. Both passes over the
// primitives go through this function, so they agree on what is drawn.
int mode_of(const tinygltf::Primitive& p) { return p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode; }
bool draws_triangles(int mode) {
    return mode == TINYGLTF_MODE_TRIANGLES || mode == TINYGLTF_MODE_TRIANGLE_STRIP || mode == TINYGLTF_MODE_TRIANGLE_FAN;
}

// One corner of a triangle, resolved: its vertex and normal in their bone's
// space and its texel numbers.
struct Corner {
    // One byte, so a rig must not number its bones past 255; read() narrows an int to this type.
    std::uint8_t bone;
    std::array<float, 3> position;
    // read() sets it equal to bone. It is held apart because vertices and normals are deduplicated
    // by separate keys and written to separate lists.
    std::uint8_t normal_bone;
    std::array<float, 3> normal;
    // Texture coordinates scaled to the texture and rounded: u = 0.5 on a texture 64 texels wide
    // gives s = 32.
    std::int16_t s, t;
};

// What read() makes of one primitive. The corners are fully resolved, so nothing after this needs
// glTF indices or accessors.
struct MeshDraft {
    // Index into the output model's textures, written unchanged as the mesh's skin_ref.
    int texture = 0;
    std::vector<std::array<Corner, 3>> triangles;
};

// One node's mesh. It becomes one submodel, or several when it is alone in its body part and too
// big.
struct SubmodelDraft {
    std::string name;
    std::string label;  // how refusals name its node
    std::vector<MeshDraft> meshes;
};

// Assembles triangles into one submodel: vertices shared across its
// meshes, normals per mesh, each index at most 2048.
class SubmodelBuilder {
public:
    // Makes one Piece per draft mesh. The mesh number given to add() and the drafts given to
    // finish() must follow that same order.
    explicit SubmodelBuilder(std::size_t mesh_count, std::size_t limit = kMaxPerSubmodel)
        : limit_(limit), meshes_(mesh_count) {}

    // Adds a triangle of mesh `mesh` unless the submodel would pass 2048
    // vertices or normals.
    bool add(std::size_t mesh, const std::array<Corner, 3>& tri) {
        // New entries are counted before anything is stored, so a refusal leaves the builder as it
        // was and the caller can finish it and retry the triangle elsewhere. With 2046 vertices
        // held and three new ones, 2049 passes 2048 and the result is false.
        std::size_t new_vertices = 0, new_normals = 0;
        for (int i = 0; i < 3; ++i) {
            // Corners that repeat within the triangle itself are not in the maps yet, so they are
            // compared with the earlier corners here; otherwise one new vertex used twice would
            // count as two.
            const bool repeat_v = (i > 0 && same_vertex(tri[std::size_t(i)], tri[0])) || (i > 1 && same_vertex(tri[2], tri[1]));
            const bool repeat_n = (i > 0 && same_normal(tri[std::size_t(i)], tri[0])) || (i > 1 && same_normal(tri[2], tri[1]));
            if (!repeat_v && !vertex_index_.count(vertex_key(tri[std::size_t(i)]))) ++new_vertices;
            // Normals are looked up in this mesh only. A normal that two meshes use is stored, and
            // counted, once for each.
            if (!repeat_n && !meshes_[mesh].normal_index.count(normal_key(tri[std::size_t(i)]))) ++new_normals;
        }
        if (vertices_.size() + new_vertices > limit_ || normal_total_ + new_normals > limit_) return false;
        Piece& piece = meshes_[mesh];
        std::array<std::uint32_t, 3> ids;
        for (std::size_t i = 0; i < 3; ++i) {
            const Corner& c = tri[i];
            // emplace keeps an existing entry and its number. A new entry gets the current list
            // size, which is the position the push_back on the next line fills, so map and list
            // stay in step.
            const auto [v, fresh_v] = vertex_index_.emplace(vertex_key(c), std::uint32_t(vertices_.size()));
            if (fresh_v) vertices_.push_back(c);
            const auto [n, fresh_n] = piece.normal_index.emplace(normal_key(c), std::uint32_t(piece.normals.size()));
            if (fresh_n) piece.normals.push_back(c), ++normal_total_;
            // A group is one distinct mix of vertex, normal and texel numbers. The stripifier
            // takes a single index per corner, so it works on group numbers. The normal number is
            // local to the mesh until strips() adds the base.
            const auto group = std::make_tuple(v->second, n->second, c.s, c.t);
            const auto [g, fresh_g] = piece.group_index.emplace(group, std::uint32_t(piece.groups.size()));
            if (fresh_g) piece.groups.push_back(group);
            ids[i] = g->second;
        }
        piece.indices.insert(piece.indices.end(), ids.begin(), ids.end());
        return true;
    }

    bool empty() const { return vertices_.empty(); }
    std::size_t vertex_count() const { return vertices_.size(); }
    std::size_t normal_count() const { return normal_total_; }

    // Turns what add() collected into a submodel. Vertices go out in the order of their numbers,
    // which the strip commands refer to. With no triangles added, the result has a name but no
    // meshes.
    model_writer::Submodel finish(const std::string& name, const std::vector<MeshDraft>& drafts) {
        model_writer::Submodel sm;
        sm.name = cut_name(name, kPartNameBytes);
        for (const Corner& c : vertices_) {
            sm.vertex_bones.push_back(c.bone);
            sm.vertices.push_back({c.position[0], c.position[1], c.position[2]});
        }
        // Normals of all meshes end up in one list, while each piece numbers its own from 0. If
        // the first mesh has 10 normals, the second one's normal 0 is written as 10.
        int normal_base = 0;
        for (std::size_t k = 0; k < meshes_.size(); ++k) {
            Piece& piece = meshes_[k];
            // After a split, a piece of the submodel may hold no triangle of some mesh. Skipping
            // it adds no normals, so the base stays right, and k still picks the matching draft.
            if (piece.indices.empty()) continue;
            for (const Corner& c : piece.normals) {
                sm.normal_bones.push_back(c.normal_bone);
                sm.normals.push_back({c.normal[0], c.normal[1], c.normal[2]});
            }
            model_writer::Mesh mesh;
            mesh.skin_ref = drafts[k].texture;
            mesh.normal_count = int(piece.normals.size());
            // This must run before normal_base grows, since the base is where this mesh's own
            // normals begin.
            strips(piece, normal_base, mesh.commands);
            normal_base += int(piece.normals.size());
            sm.meshes.push_back(std::move(mesh));
        }
        return sm;
    }

private:
    using VertexKey = std::tuple<std::uint8_t, float, float, float>;
    using Group = std::tuple<std::uint32_t, std::uint32_t, std::int16_t, std::int16_t>;
    // Per mesh state. Vertices are absent because the whole submodel shares them.
    struct Piece {
        std::map<VertexKey, std::uint32_t> normal_index;
        std::vector<Corner> normals;
        std::map<Group, std::uint32_t> group_index;
        std::vector<Group> groups;
        std::vector<std::uint32_t> indices;  // triangles of group ids
    };

    // Floats are compared exactly, with no tolerance: positions that differ in the last bit stay
    // two vertices, and so do equal positions on different bones.
    static VertexKey vertex_key(const Corner& c) { return {c.bone, c.position[0], c.position[1], c.position[2]}; }
    static VertexKey normal_key(const Corner& c) { return {c.normal_bone, c.normal[0], c.normal[1], c.normal[2]}; }
    static bool same_vertex(const Corner& a, const Corner& b) { return vertex_key(a) == vertex_key(b); }
    static bool same_normal(const Corner& a, const Corner& b) { return normal_key(a) == normal_key(b); }

    // Triangle strips with the triangles' own winding as GL orders a strip
    // (meshoptimizer's stripifier keeps it), cut where a 16-bit count ends.
    static void strips(Piece& piece, int normal_base, std::vector<std::int16_t>& commands) {
        const std::size_t n = piece.groups.size();
        std::vector<std::uint32_t> cached(piece.indices.size());
        // Reorders the triangles so that ones sharing corners come close together, which suits the
        // stripifier. The triangles themselves stay the same.
        meshopt_optimizeVertexCache(cached.data(), piece.indices.data(), piece.indices.size(), n);
        // The buffer is sized for the worst case first, as meshopt_stripify requires, and then cut
        // to the length it returns.
        std::vector<std::uint32_t> strip(meshopt_stripifyBound(cached.size()));
        // Separates strips in the output. As the largest 32-bit value it cannot be mistaken for a
        // group number.
        const std::uint32_t restart = ~0u;
        strip.resize(meshopt_stripify(strip.data(), cached.data(), cached.size(), n, restart));
        // Writes one strip: its positive length, then vertex, normal, s and t for every corner,
        // with the normal moved to its place in the submodel's list.
        auto emit = [&](std::size_t begin, std::size_t end) {
            commands.push_back(std::int16_t(end - begin));
            for (std::size_t i = begin; i < end; ++i) {
                const Group& g = piece.groups[strip[i]];
                model_writer::push_vertex(commands, int(std::get<0>(g)), int(std::get<1>(g)) + normal_base, std::get<2>(g),
                                  std::get<3>(g));
            }
        };
        std::size_t begin = 0;
        // Runs one step past the end so that the last strip, which no restart follows, is written
        // too.
        for (std::size_t i = 0; i <= strip.size(); ++i) {
            if (i < strip.size() && strip[i] != restart) continue;
            // A long strip goes on in pieces of even length that share two corners.
            std::size_t at = begin;
            // Stepping back two corners repeats the edge that the next triangle needs, and the
            // even step of 32764 keeps the winding parity. A strip of 40000 corners becomes 32766
            // and 7236, which draw 32764 + 7234 = 39998 triangles, as many as the whole.
            while (i - at > kMaxStrip) {
                emit(at, at + kMaxStrip);
                at += kMaxStrip - 2;
            }
            // Fewer than three corners draw nothing. This also passes over an empty result. A
            // remainder after cutting has at least three corners, so no triangle is lost here.
            if (i - at >= 3) emit(at, i);
            begin = i + 1;
        }
        // A zero count ends the list; emit() is never called for an empty range, so no strip can
        // look like this end mark.
        commands.push_back(0);
    }

    std::size_t limit_;
    std::map<VertexKey, std::uint32_t> vertex_index_;
    std::vector<Corner> vertices_;
    // Sum over all pieces, because the limit applies to the submodel's joined list of normals.
    std::size_t normal_total_ = 0;
    std::vector<Piece> meshes_;
};

// Reads primitives one at a time with shared inputs held by reference, so those must outlive it.
// Before the first read(), to_bone needs an entry per bone and out needs its textures, whose sizes
// scale the texture coordinates.
struct PrimitiveReader {
    const tinygltf::Model& m;
    const SceneGraph& g;
    const Rig& rig;
    const std::vector<int>& texture_of_material;
    const model_writer::Model& out;
    GeometryReport& report;
    std::vector<Xform> to_bone;  // per bone: model space into its space at rest
    // Bounds over all primitives read so far. While lo is above hi, no vertex has been read, which
    // build_geometry tests at its end.
    std::array<double, 3> lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};

    // Gathers attributes, makes a triangle list, moves the vertices to model space at rest, then
    // resolves each corner into its bone's space. On failure, error names the mesh and primitive,
    // and draft may be partly filled.
    bool read(int node, int mesh_index, int prim_index, MeshDraft& draft, std::string& error) {
        const tinygltf::Mesh& mesh = m.meshes[std::size_t(mesh_index)];
        const tinygltf::Primitive& prim = mesh.primitives[std::size_t(prim_index)];
        const std::string where = object_name("mesh", mesh_index, mesh.name) + ", primitive " + std::to_string(prim_index);
        auto fail = [&](const std::string& why) {
            error = where + ": " + why;
            return false;
        };
        const auto attribute = [&](const std::string& name) {
            const auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        // A primitive without a material uses the slot after the last material, so
        // texture_of_material needs one entry more than there are materials. With 3 materials,
        // that slot is 3.
        const int material = prim.material < 0 || std::size_t(prim.material) >= m.materials.size() ? int(m.materials.size())
                                                                                                  : prim.material;
        if (prim.material >= int(m.materials.size())) return fail("material " + std::to_string(prim.material) + " does not exist");
        draft.texture = texture_of_material[std::size_t(material)];
        const model_writer::Texture& tex = out.textures[std::size_t(draft.texture)];

        std::string why;
        std::vector<double> pos, nor, uv;
        if (attribute("POSITION") < 0) return fail("no POSITION attribute");
        if (!read_accessor(m, attribute("POSITION"), 3, pos, why)) return fail(why);
        const std::size_t count = pos.size() / 3;
        // Later code reads each attribute at the vertex's own offset without a check, so its
        // length must match the positions exactly.
        const auto sized = [&](const char* what, std::size_t size, std::size_t width) {
            if (size == count * width) return true;
            why = std::string(what) + " has " + std::to_string(size / width) + " elements for " + std::to_string(count) +
                  " vertices";
            return false;
        };
        if (attribute("NORMAL") >= 0 &&
            (!read_accessor(m, attribute("NORMAL"), 3, nor, why) || !sized("NORMAL", nor.size(), 3))) {
            return fail(why);
        }
        // The base colour texture says which coordinate set it uses; set 0 serves when there is no
        // such texture. If the primitive lacks the chosen set, all its corners get texel 0, 0.
        int texcoord = 0;
        if (material < int(m.materials.size())) {
            const auto& info = m.materials[std::size_t(material)].pbrMetallicRoughness.baseColorTexture;
            if (info.index >= 0) texcoord = info.texCoord;
        }
        const std::string uv_name = "TEXCOORD_" + std::to_string(texcoord);
        if (attribute(uv_name) >= 0 &&
            (!read_accessor(m, attribute(uv_name), 2, uv, why) || !sized(uv_name.c_str(), uv.size(), 2))) {
            return fail(why);
        }

        // Triangles by glTF vertex index.
        std::vector<std::uint32_t> index;
        if (prim.indices >= 0) {
            if (!read_unsigned(m, prim.indices, 1, index, why)) return fail("indices: " + why);
        } else {
            index.resize(count);
            for (std::size_t i = 0; i < count; ++i) index[i] = std::uint32_t(i);
        }
        // Checked once here, because the indices go straight into the per-vertex arrays below.
        for (std::uint32_t i : index) {
            if (i >= count) return fail("index " + std::to_string(i) + " is not below its " + std::to_string(count) + " vertices");
        }
        std::vector<std::array<std::uint32_t, 3>> tris;
        const int mode = mode_of(prim);
        if (mode == TINYGLTF_MODE_TRIANGLES) {
            // Indices left over after the last full triple are dropped: 7 indices give 2
            // triangles. Writing i + 2 on the left also avoids subtracting from an unsigned size
            // that may be 0.
            for (std::size_t i = 0; i + 2 < index.size(); i += 3) tris.push_back({index[i], index[i + 1], index[i + 2]});
        } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            for (std::size_t i = 0; i + 2 < index.size(); ++i) {
                // Every second triangle of a strip runs the other way round, so its first two
                // corners are swapped. Indices 0, 1, 2, 3 give (0, 1, 2) and (2, 1, 3).
                if (i & 1) {
                    tris.push_back({index[i + 1], index[i], index[i + 2]});
                } else {
                    tris.push_back({index[i], index[i + 1], index[i + 2]});
                }
            }
        } else {
            // All triangles of a fan share its first index: 5 indices give 3 triangles. An empty
            // list never enters the loop, so index[0] is not touched.
            for (std::size_t i = 1; i + 1 < index.size(); ++i) tris.push_back({index[0], index[i], index[i + 1]});
        }

        // Each vertex at rest, in model space, and its bone.
        std::vector<std::array<double, 3>> at(count), dir(count);
        std::vector<int> bone(count);
        std::vector<bool> mirrored(count, false);
        const tinygltf::Node& nd = m.nodes[std::size_t(node)];
        // For a skinned mesh the joints alone place the vertices; the node's own transform is left
        // out, as glTF prescribes.
        if (nd.skin >= 0) {
            if (!skinned(nd.skin, prim, count, pos, nor, at, dir, bone, mirrored, why)) return fail(why);
        } else {
            const Xform world = rest_world(g, node);
            // A negative determinant means the transform mirrors, as a scale of -1 on one axis
            // does, and that reverses the winding of each triangle.
            const bool flip = determinant(world) < 0;
            for (std::size_t v = 0; v < count; ++v) {
                at[v] = apply_point(world, {pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]});
                if (!nor.empty()) dir[v] = apply_normal(world, {nor[3 * v], nor[3 * v + 1], nor[3 * v + 2]});
                bone[v] = rig.mesh_bone[std::size_t(node)];
                mirrored[v] = flip;
            }
        }
        for (std::size_t v = 0; v < count; ++v) {
            // The steps below need positions in the model's axes and units, since to_bone starts
            // from there. Directions are turned but not divided. The bounds take in every vertex,
            // including those no triangle uses.
            at[v] = to_model_axes(at[v]);
            for (double& c : at[v]) c /= rig.divisor;
            dir[v] = to_model_axes(dir[v]);
            for (std::size_t k = 0; k < 3; ++k) lo[k] = std::min(lo[k], at[v][k]), hi[k] = std::max(hi[k], at[v][k]);
        }

        const double su = tex.width, tu = tex.height;
        for (auto tri : tris) {
            // The first corner decides for the whole triangle. The swap must come before the face
            // normal is computed, since that follows the corner order.
            if (mirrored[tri[0]]) std::swap(tri[1], tri[2]);
            std::array<double, 3> face{0, 0, 1};
            if (nor.empty()) {
                // No normals: flat shading, as glTF asks.
                const auto& a = at[tri[0]];
                const auto& b = at[tri[1]];
                const auto& c = at[tri[2]];
                const std::array<double, 3> e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                // The normalized cross product of the two edges. Corners (0,0,0), (1,0,0) and
                // (0,1,0) give (0,0,1).
                face = normalized({e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]});
            }
            std::array<Corner, 3> corners;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t v = tri[k];
                Corner& c = corners[k];
                const int b = bone[v];
                // Each corner uses its own vertex's bone, so one face normal may be stored
                // differently for corners on different bones. It is normalized after the
                // transform, which may scale.
                const Xform& inv = to_bone[std::size_t(b)];
                const auto p = apply_point(inv, at[v]);
                const auto n = normalized(apply_dir(inv, nor.empty() ? face : dir[v]));
                c.bone = c.normal_bone = std::uint8_t(b);
                for (std::size_t i = 0; i < 3; ++i) c.position[i] = float(p[i]), c.normal[i] = float(n[i]);
                const double s = uv.empty() ? 0 : std::round(uv[2 * v] * su);
                const double t = uv.empty() ? 0 : std::round(uv[2 * v + 1] * tu);
                // Written as a negated <= so that NaN fails too, and placed before the casts,
                // which are undefined for values out of range. u = 1.5 on 256 texels gives 384; u
                // = 200 gives 51200 and is refused.
                if (!(std::fabs(s) <= 32767) || !(std::fabs(t) <= 32767)) {
                    return fail("texture coordinate (" + std::to_string(uv[2 * v]) + ", " + std::to_string(uv[2 * v + 1]) +
                                ") on a texture of " + std::to_string(tex.width) + " x " + std::to_string(tex.height) +
                                " texels passes the format's 16-bit texel numbers");
                }
                c.s = std::int16_t(s);
                c.t = std::int16_t(t);
            }
            draft.triangles.push_back(corners);
        }
        return true;
    }

    // The skinned rest mesh: each vertex by all its weights, bound to its
    // joint of largest weight.
    bool skinned(int skin_index, const tinygltf::Primitive& prim, std::size_t count, const std::vector<double>& pos,
                 const std::vector<double>& nor, std::vector<std::array<double, 3>>& at,
                 std::vector<std::array<double, 3>>& dir, std::vector<int>& bone, std::vector<bool>& mirrored,
                 std::string& why) {
        // Fills at, dir, bone and mirrored in glTF's axes and units, like the unskinned branch of
        // read(), which converts both alike afterwards.
        const tinygltf::Skin& skin = m.skins[std::size_t(skin_index)];
        std::vector<double> ibm;
        if (skin.inverseBindMatrices >= 0) {
            if (!read_accessor(m, skin.inverseBindMatrices, 16, ibm, why)) {
                why = object_name("skin", skin_index, skin.name) + ", inverse bind matrices: " + why;
                return false;
            }
            // Extra matrices are tolerated, but too few would make the loop below read past the
            // end.
            if (ibm.size() < skin.joints.size() * 16) {
                why = object_name("skin", skin_index, skin.name) + ": " + std::to_string(ibm.size() / 16) +
                      " inverse bind matrices for " + std::to_string(skin.joints.size()) + " joints";
                return false;
            }
        }
        std::vector<Xform> joint_matrix(skin.joints.size());
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            // The inverse bind matrix takes a vertex into the joint's space, and the joint's rest
            // transform takes it from there to where it rests. Without such matrices they count as
            // identity, so the rest transform stands alone.
            joint_matrix[j] = rest_world(g, skin.joints[j]);
            if (!ibm.empty()) joint_matrix[j] = compose(joint_matrix[j], from_column_major(&ibm[16 * j]));
        }
        std::vector<std::vector<std::uint32_t>> joints;
        std::vector<std::vector<double>> weights;
        // Sets are read from 0 up to the first number that lacks either attribute, which keeps
        // joints and weights paired. JOINTS_1 with WEIGHTS_1 raises the influences per vertex from
        // 4 to 8.
        for (int set = 0;; ++set) {
            const auto j = prim.attributes.find("JOINTS_" + std::to_string(set));
            const auto w = prim.attributes.find("WEIGHTS_" + std::to_string(set));
            if (j == prim.attributes.end() || w == prim.attributes.end()) break;
            joints.emplace_back();
            weights.emplace_back();
            if (!read_unsigned(m, j->second, 4, joints.back(), why) || !read_accessor(m, w->second, 4, weights.back(), why)) {
                return false;
            }
            if (joints.back().size() != count * 4 || weights.back().size() != count * 4) {
                why = "JOINTS_" + std::to_string(set) + " or WEIGHTS_" + std::to_string(set) + " does not have " +
                      std::to_string(count) + " elements";
                return false;
            }
        }
        if (joints.empty()) {
            why = "a skinned mesh without JOINTS_0 and WEIGHTS_0";
            return false;
        }
        for (std::size_t v = 0; v < count; ++v) {
            double total = 0;
            for (std::size_t s = 0; s < joints.size(); ++s) {
                for (std::size_t k = 0; k < 4; ++k) {
                    // Cleared before it is added, so the total is the sum of the weights actually
                    // used.
                    if (weights[s][4 * v + k] < 0) weights[s][4 * v + k] = 0;
                    total += weights[s][4 * v + k];
                }
            }
            // Weights that do not add up to 1 are scaled so they do, as
            // readers do; none at all counts as all on the first joint.
            if (!(total > 0)) {
                weights[0][4 * v] = 1;
                total = 1;
            }
            std::map<std::uint32_t, double> by_joint;
            for (std::size_t s = 0; s < joints.size(); ++s) {
                for (std::size_t k = 0; k < 4; ++k) {
                    // Weights 2, 1, 1, 0 have a total of 4 and become 0.5, 0.25, 0.25, 0.
                    const double w = weights[s][4 * v + k] / total;
                    // Skipped before the joint number is checked, so an unused slot may hold any
                    // number without a refusal.
                    if (w == 0) continue;
                    const std::uint32_t j = joints[s][4 * v + k];
                    if (j >= skin.joints.size()) {
                        why = "vertex " + std::to_string(v) + " names joint " + std::to_string(j) + " of a skin of " +
                              std::to_string(skin.joints.size());
                        return false;
                    }
                    // A joint named more than once has its weights added before the largest is
                    // sought: 0.3 and 0.3 on one joint beat 0.4 on another.
                    by_joint[j] += w;
                }
            }
            std::array<double, 3> p{0, 0, 0}, n{0, 0, 0};
            std::uint32_t best = 0;
            double best_weight = -1;
            int shared = 0;
            for (const auto& [j, w] : by_joint) {
                const auto pj = apply_point(joint_matrix[j], {pos[3 * v], pos[3 * v + 1], pos[3 * v + 2]});
                for (std::size_t c = 0; c < 3; ++c) p[c] += w * pj[c];
                if (!nor.empty()) {
                    const auto nj = apply_dir(joint_matrix[j], {nor[3 * v], nor[3 * v + 1], nor[3 * v + 2]});
                    for (std::size_t c = 0; c < 3; ++c) n[c] += w * nj[c];
                }
                // Ascending joint order: the lower index keeps a tie.
                if (w > best_weight) best_weight = w, best = j;
                if (w > kSharedWeight) ++shared;
            }
            // Weights 0.7 and 0.3 count as shared; 0.995 and 0.005 do not, since only one passes
            // the threshold.
            if (shared > 1) ++report.multi_weight;
            at[v] = p;
            // A weighted sum of directions that differ is shorter than its parts, so its length is
            // restored here.
            dir[v] = normalized(n);
            bone[v] = rig.bone_of_node[std::size_t(skin.joints[best])];
            // Mirroring is taken from the joint the vertex is bound to, even where other joints
            // share in its position.
            mirrored[v] = determinant(joint_matrix[best]) < 0;
        }
        return true;
    }
};

}  // namespace

// Marks the materials that drawn primitives of the scene's nodes use. The extra last entry stands
// for primitives without a known material, the same slot read() uses. Mesh numbers out of range
// are passed over here; build_geometry refuses them.
std::vector<bool> materials_used(const tinygltf::Model& m, const SceneGraph& g) {
    std::vector<bool> used(m.materials.size() + 1, false);
    for (int node : g.order) {
        const int mesh = m.nodes[std::size_t(node)].mesh;
        if (mesh < 0 || std::size_t(mesh) >= m.meshes.size()) continue;
        for (const tinygltf::Primitive& p : m.meshes[std::size_t(mesh)].primitives) {
            if (!draws_triangles(mode_of(p))) continue;
            const bool known = p.material >= 0 && std::size_t(p.material) < m.materials.size();
            used[known ? std::size_t(p.material) : m.materials.size()] = true;
        }
    }
    return used;
}

// Works in three stages: read every node's mesh into drafts grouped by part, build submodels from
// each group, then measure the model. On false, error is set and out may already hold some of the
// parts.
bool build_geometry(const tinygltf::Model& m, const SceneGraph& g, const Rig& rig,
                    const std::vector<int>& texture_of_material, model_writer::Model& out, GeometryReport& report,
                    std::string& error) {
    // The empty braces for lo and hi set them to zero in place of the member defaults, so they are
    // put back to infinity below. Otherwise the origin would always lie within the bounds.
    PrimitiveReader reader{m, g, rig, texture_of_material, out, report, {}, {}, {}};
    for (const Xform& w : rig.rest_world) reader.to_bone.push_back(inverse(w));
    reader.lo = {INFINITY, INFINITY, INFINITY};
    reader.hi = {-INFINITY, -INFINITY, -INFINITY};
    // Body parts in the order their first node comes; PART/SUBMODEL names
    // gather alternatives under one part.
    std::vector<std::pair<std::string, std::vector<SubmodelDraft>>> parts;
    for (int node : g.order) {
        const tinygltf::Node& nd = m.nodes[std::size_t(node)];
        if (nd.mesh < 0) continue;
        if (std::size_t(nd.mesh) >= m.meshes.size()) {
            error = object_name("node", node, nd.name) + ": mesh " + std::to_string(nd.mesh) + " does not exist";
            return false;
        }
        const tinygltf::Mesh& mesh = m.meshes[std::size_t(nd.mesh)];
        SubmodelDraft draft;
        draft.label = object_name("node", node, nd.name);
        // The node's name comes first, then the mesh's, then a numbered one, so the name is never
        // empty at this point.
        std::string name = !nd.name.empty() ? nd.name : !mesh.name.empty() ? mesh.name : "node " + std::to_string(node);
        std::string part = name;
        // Split at the first slash: "body/helmet" is submodel "helmet" of part "body", and "a/b/c"
        // is "b/c" of "a". Without a slash both names are the same.
        if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
            part = name.substr(0, slash);
            name = name.substr(slash + 1);
        }
        draft.name = name;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            if (!draws_triangles(mode_of(mesh.primitives[p]))) continue;
            MeshDraft md;
            if (!reader.read(node, nd.mesh, int(p), md, error)) return false;
            // A primitive without triangles is dropped, but the node still yields a draft. A node
            // with nothing to draw therefore keeps its place as an empty alternative.
            if (!md.triangles.empty()) draft.meshes.push_back(std::move(md));
        }
        // Searched in a list, not a map, to keep the parts in the order in which they first
        // appear.
        auto it = std::find_if(parts.begin(), parts.end(), [&](const auto& e) { return e.first == part; });
        if (it == parts.end()) {
            parts.emplace_back(part, std::vector<SubmodelDraft>{});
            it = parts.end() - 1;
        }
        it->second.push_back(std::move(draft));
    }

    // The product of the submodel counts so far, which lets one body number hold a choice for
    // every part. Counts 3 and 2 give divisors 1 and 3, so body 5 is choice 5 % 3 = 2 of the first
    // and 5 / 3 % 2 = 1 of the second.
    std::int32_t divisor = 1;
    auto add_part = [&](const std::string& name, std::vector<model_writer::Submodel> subs) {
        model_writer::BodyPart bp;
        bp.name = cut_name(name, kPartNameBytes);
        bp.body_divisor = divisor;
        bp.submodels = std::move(subs);
        divisor *= std::int32_t(bp.submodels.size());
        out.body_parts.push_back(std::move(bp));
    };
    for (auto& [part, drafts] : parts) {
        // The alternatives' numbers follow their names, not the node order; equal names keep their
        // scene order.
        std::stable_sort(drafts.begin(), drafts.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        if (drafts.size() == 1) {
            // A lone submodel over the limit becomes parts drawn together.
            std::vector<model_writer::Submodel> pieces;
            SubmodelBuilder builder(drafts[0].meshes.size());
            for (std::size_t k = 0; k < drafts[0].meshes.size(); ++k) {
                for (const auto& tri : drafts[0].meshes[k].triangles) {
                    // A refused triangle closes the current piece and starts the next. An empty
                    // builder has room for its three corners, so the second add needs no check.
                    // Vertices used on both sides of the cut are stored in both pieces.
                    if (builder.add(k, tri)) continue;
                    pieces.push_back(builder.finish(drafts[0].name, drafts[0].meshes));
                    builder = SubmodelBuilder(drafts[0].meshes.size());
                    builder.add(k, tri);
                }
            }
            // With no triangles at all, one empty submodel is still made, so the part does not
            // vanish.
            if (!builder.empty() || pieces.empty()) pieces.push_back(builder.finish(drafts[0].name, drafts[0].meshes));
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                // The pieces are named "body", "body 2", "body 3" and so on. Each has a single
                // submodel, which multiplies the divisor by 1 and leaves the body numbers
                // unchanged.
                add_part(i == 0 ? part : part + " " + std::to_string(i + 1), {std::move(pieces[i])});
            }
            continue;
        }
        // Compared as doubles because the 32-bit product could itself overflow, and done before
        // add_part multiplies.
        if (double(divisor) * double(drafts.size()) > double(std::numeric_limits<std::int32_t>::max())) {
            error = "body part \"" + part + "\": the bodies of its alternatives pass the format's 32-bit body number";
            return false;
        }
        std::vector<model_writer::Submodel> subs;
        for (const SubmodelDraft& d : drafts) {
            // Counted without the limit, so the refusal can say how far over it is.
            SubmodelBuilder builder(d.meshes.size(), std::numeric_limits<std::size_t>::max());
            for (std::size_t k = 0; k < d.meshes.size(); ++k) {
                for (const auto& tri : d.meshes[k].triangles) builder.add(k, tri);
            }
            // Only a lone submodel can be split: its pieces become parts that are all drawn,
            // whereas here a single choice must bring the whole alternative.
            if (builder.vertex_count() > kMaxPerSubmodel || builder.normal_count() > kMaxPerSubmodel) {
                error = d.label + ": " + std::to_string(builder.vertex_count()) + " vertices and " +
                        std::to_string(builder.normal_count()) + " normals, the format holds " +
                        std::to_string(kMaxPerSubmodel) + " of each per submodel, and it is one of " +
                        std::to_string(drafts.size()) + " alternatives of body part \"" + part + "\"";
                return false;
            }
            subs.push_back(builder.finish(d.name, d.meshes));
        }
        add_part(part, std::move(subs));
    }

    // Collects the squared diagonal of the bounds: sides 3, 4 and 12 give 169, and so a size of
    // 13.
    double size = 0;
    if (reader.lo[0] <= reader.hi[0]) {
        for (std::size_t k = 0; k < 3; ++k) size += (reader.hi[k] - reader.lo[k]) * (reader.hi[k] - reader.lo[k]);
    } else if (!rig.rest_world.empty()) {
        // With no vertex read, the bounds come from the bones' rest origins, the last column of
        // each matrix. With no bones either, the size stays 0.
        std::array<double, 3> lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (const Xform& w : rig.rest_world) {
            for (int k = 0; k < 3; ++k) lo[std::size_t(k)] = std::min(lo[std::size_t(k)], w.m[k][3]), hi[std::size_t(k)] = std::max(hi[std::size_t(k)], w.m[k][3]);
        }
        for (std::size_t k = 0; k < 3; ++k) size += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    report.size = std::sqrt(size);
    return true;
}

}  // namespace gltf_import
