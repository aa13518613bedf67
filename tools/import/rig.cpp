// The skeleton: the scene's skin joints as bones, parents first, with the
// nodes between them folded into each bone's local transform.
#include <cmath>
#include <functional>

#include "pose/math3d.h"
#include "tools/import/import_model.h"

namespace gltf_import {

namespace {

constexpr std::size_t kMaxBones = 128;
constexpr std::size_t kBoneNameBytes = 31;  // 32 with the terminator
// Exporters write unit scales as 0.99999994 and the like.
constexpr double kUnitScaleTolerance = 1e-5;

// The comparison is negated so that a NaN scale also counts as not unit. A scale of 0.99999994 is
// off by 6e-8 and passes, while 1.001 is off by 1e-3 and fails.
bool unit_scale(const Trs& t) {
    for (double s : t.s) {
        if (!(std::fabs(s - 1) <= kUnitScaleTolerance)) return false;
    }
    return true;
}

std::string node_label(const tinygltf::Model& m, int node) {
    return object_name("node", node, m.nodes[std::size_t(node)].name);
}

}  // namespace

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character. With a limit of 31 and a
// two-byte character at bytes 30 and 31, text[31] is a continuation byte, so the cut moves back to
// 30. Reading text[end] stays in range because shorter texts have already returned.
std::string cut_name(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Collects the bones in `pending`, writes them to rig.bones parents first, then takes the rest
// pose from bone_locals. On false, `error` is set and `rig` may be partly filled.
bool build_rig(const tinygltf::Model& m, const SceneGraph& g, const std::vector<Clip>& clips, double divisor,
               Rig& rig, std::string& error) {
    const std::size_t n = m.nodes.size();
    rig = Rig{};
    rig.divisor = divisor;
    rig.bone_of_node.assign(n, -1);
    rig.mesh_bone.assign(n, -1);
    std::vector<bool> joint(n, false);
    std::vector<int> preferred;  // joints in the order the skins list them
    // Only skins worn by a mesh node in g.order contribute joints; a skin that no such node uses
    // adds no bones.
    for (int node : g.order) {
        const tinygltf::Node& nd = m.nodes[std::size_t(node)];
        if (nd.mesh < 0 || nd.skin < 0) continue;
        if (std::size_t(nd.skin) >= m.skins.size()) {
            error = node_label(m, node) + ": skin " + std::to_string(nd.skin) + " does not exist";
            return false;
        }
        const tinygltf::Skin& skin = m.skins[std::size_t(nd.skin)];
        for (int j : skin.joints) {
            if (j < 0 || std::size_t(j) >= n || !g.in_scene[std::size_t(j)]) {
                error = object_name("skin", nd.skin, skin.name) + ": joint node " + std::to_string(j) +
                        " is not a node of scene " + std::to_string(g.scene);
                return false;
            }
            // A joint listed by several skins is queued once, at its first mention, so each joint
            // node has a single pending entry.
            if (!joint[std::size_t(j)]) preferred.push_back(j);
            joint[std::size_t(j)] = true;
        }
    }
    // The nearest joint on the way up, counting `node` itself, or -1 if there is none. Passing -1,
    // the parent of a root, also gives -1.
    auto joint_at_or_above = [&](int node) {
        for (int p = node; p >= 0; p = g.parent[std::size_t(p)]) {
            if (joint[std::size_t(p)]) return p;
        }
        return -1;
    };

    // Bones in the preferred order, then sorted parents first below.
    struct Pending {
        BonePlan plan;
        int parent_node;  // the node of the parent bone, -1 for a root
    };
    std::vector<Pending> pending;
    std::vector<int> pending_of_node(n, -1);
    for (int j : preferred) {
        pending_of_node[std::size_t(j)] = int(pending.size());
        // The search starts at the parent, since starting at j would find j itself.
        pending.push_back({BonePlan{m.nodes[std::size_t(j)].name, -1, j, {}}, joint_at_or_above(g.parent[std::size_t(j)])});
    }
    // A mesh without a skin rides on the joint above it; when a node between
    // them (or above it, with no joint) moves, it gets a bone of its own.
    int still_root = -1;  // the pending index of the bone made for meshes nothing moves
    std::vector<int> rigid_meshes;
    for (int node : g.order) {
        const tinygltf::Node& nd = m.nodes[std::size_t(node)];
        if (nd.mesh < 0 || nd.skin >= 0) continue;
        const int above = joint_at_or_above(node);
        bool moves = false;
        // The joint's own motion is left out because its bone already carries it. A mesh node that
        // is itself a joint skips the loop and rides on its own bone.
        for (int p = node; p >= 0 && p != above; p = g.parent[std::size_t(p)]) moves = moves || animated(clips, p);
        if (moves) {
            pending_of_node[std::size_t(node)] = int(pending.size());
            // Such a node is not marked in `joint`, so it never becomes a parent. If moving mesh
            // node 5 hangs under moving mesh node 4 and joint 2, both bones get parent 2, and the
            // chain of 5 is {4, 5}.
            pending.push_back({BonePlan{nd.name, -1, node, {}}, above});
        } else if (above < 0 && still_root < 0) {
            still_root = int(pending.size());
            pending.push_back({BonePlan{"root", -1, -1, {}}, -1});
        }
        rigid_meshes.push_back(node);
    }
    if (pending.size() > kMaxBones) {
        error = "the scene's joints and moving meshes need " + std::to_string(pending.size()) +
                " bones, the format holds " + std::to_string(kMaxBones);
        return false;
    }

    // Parents first, otherwise in the preferred order.
    std::vector<int> new_index(pending.size(), -1);
    // Writes the parent bone before its child and skips bones already written. If a skin lists
    // joint 7 before its parent 4, emit(0) first emits 4 as bone 0, then 7 becomes bone 1. The
    // recursion ends because each parent node lies higher in the tree.
    std::function<void(int)> emit = [&](int i) {
        if (new_index[std::size_t(i)] >= 0) return;
        const int parent_node = pending[std::size_t(i)].parent_node;
        int parent = -1;
        if (parent_node >= 0) {
            emit(pending_of_node[std::size_t(parent_node)]);
            parent = new_index[std::size_t(pending_of_node[std::size_t(parent_node)])];
        }
        // Taken after the recursion, which may have added bones and so changed the next free
        // index.
        new_index[std::size_t(i)] = int(rig.bones.size());
        BonePlan plan = pending[std::size_t(i)].plan;
        plan.parent = parent;
        // The chain: from the bone's node up to, not including, the parent's.
        for (int p = plan.node; p >= 0 && p != parent_node; p = g.parent[std::size_t(p)]) {
            // Inserting at the front gives top-down order, as bone_locals composes it. With joint
            // 9 under plain node 5 under joint 2, the chain is {5, 9}.
            plan.chain.insert(plan.chain.begin(), p);
        }
        if (plan.name.empty()) plan.name = plan.node >= 0 ? "node " + std::to_string(plan.node) : "root";
        plan.name = cut_name(plan.name, kBoneNameBytes);
        if (plan.node >= 0) rig.bone_of_node[std::size_t(plan.node)] = int(rig.bones.size());
        rig.bones.push_back(std::move(plan));
    };
    for (std::size_t i = 0; i < pending.size(); ++i) emit(int(i));
    // The bone for still meshes has no node and so no entry in bone_of_node; it is reached through
    // still_root, which is set whenever a mesh gets to that last case.
    for (int node : rigid_meshes) {
        const int own = rig.bone_of_node[std::size_t(node)];
        const int above = joint_at_or_above(node);
        rig.mesh_bone[std::size_t(node)] = own >= 0 ? own
                                           : above >= 0 ? rig.bone_of_node[std::size_t(above)]
                                                        : new_index[std::size_t(still_root)];
    }

    std::vector<BoneLocal> locals;
    if (!bone_locals(m, rig, g.rest, {}, "at rest", locals, error)) return false;
    for (const BoneLocal& b : locals) {
        std::array<float, 6> v;
        for (std::size_t c = 0; c < 6; ++c) v[c] = float(b.values[c]);
        rig.rest.push_back(v);
    }
    // Built from the float values in rig.rest, not the exact locals, so it includes their
    // rounding.
    rig.rest_world = engine_world(rig, rig.rest);
    return true;
}

// Fills `out` in bone order from `local`, which is indexed by node. `near` is either empty or
// holds one angle triple per bone; sequence sampling passes the previous frame's angles, or the
// rest angles for the first.
bool bone_locals(const tinygltf::Model& m, const Rig& rig, const std::vector<Trs>& local,
                 const std::vector<std::array<double, 3>>& near, const std::string& when, std::vector<BoneLocal>& out,
                 std::string& error) {
    out.resize(rig.bones.size());
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
        const BonePlan& plan = rig.bones[b];
        Xform x;
        for (int node : plan.chain) {
            Trs t = local[std::size_t(node)];
            if (!unit_scale(t)) {
                error = node_label(m, node) + ": scale (" + std::to_string(t.s[0]) + ", " + std::to_string(t.s[1]) + ", " +
                        std::to_string(t.s[2]) + ") " + when + "; the format's bones do not scale";
                return false;
            }
            // Set to exactly 1 so that tolerated deviations do not multiply along the chain.
            t.s = {1, 1, 1};
            x = compose(x, trs_matrix(t));
        }
        // Only root bones change axes; the others inherit the change through their parent.
        if (plan.parent < 0) x = to_model_axes(x);
        for (int r = 0; r < 3; ++r) x.m[r][3] /= rig.divisor;
        // One rotation can be written as several angle triples, so the earlier angles serve as the
        // reference when there are any.
        const auto angles = near.empty() ? euler_angles(x) : euler_angles(x, near[b]);
        out[b].local = x;
        out[b].values = {x.m[0][3], x.m[1][3], x.m[2][3], angles[0], angles[1], angles[2]};
    }
    return true;
}

// Chains six-channel values into model-space transforms with the pose code's own float maths.
// build_sequences also measures its decoded frames with it. `values` needs an entry for each bone.
std::vector<Xform> engine_world(const Rig& rig, const std::vector<std::array<float, 6>>& values) {
    std::vector<Mat34> world(rig.bones.size());
    std::vector<Xform> out(rig.bones.size());
    for (std::size_t b = 0; b < rig.bones.size(); ++b) {
        const auto& v = values[b];
        Quat q;
        euler_to_quat(Vec3{{v[3], v[4], v[5]}}, q);
        Mat34 local;
        quat_to_matrix(q, local);
        for (int r = 0; r < 3; ++r) local[r][3] = v[std::size_t(r)];
        const int parent = rig.bones[b].parent;
        if (parent < 0) {
            world[b] = local;
        } else {
            // world[parent] is already filled because build_rig stores parents before their
            // children.
            mat_compose(world[std::size_t(parent)], local, world[b]);
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) out[b].m[r][c] = world[b][r][c];
        }
    }
    return out;
}

}  // namespace gltf_import
