/*
 * Turns a glTF file into a checked node tree and keyframe tracks, then evaluates those tracks at a
 * given time. The path runs from load_gltf, which fills a tinygltf model, to read_scene, which
 * builds the SceneGraph, and on to read_clips, which needs that graph to tell which nodes matter;
 * sample_clip then takes a clip with the same graph. Key times, key values and index data go
 * through walk_accessor, which checks byte ranges with view_bytes before it decodes a number. The
 * readers return false and put the reason in `error`, each caller adding where it happened, such
 * as the animation and channel. Once read_clips has accepted a track, sampling relies on its
 * checks and does not repeat them.
 */
#include "tools/import/gltf_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace gltf_import {

namespace {

// Keeps a refusal on one line when the parser's message runs over several. Trailing line ends and
// spaces go first, then the text is cut at the first newline left: "a\nb\n" becomes "a".
std::string first_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::size_t nl = text.find('\n');
    if (nl != std::string::npos) text.resize(nl);
    return text;
}

}  // namespace

bool load_gltf(const std::string& path, tinygltf::Model& out, std::string& error) {
    struct stat st;
    // This has to come before the fopen below, because opening a FIFO for reading can itself
    // block. stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // A FIFO or a device would block or never end; only files are read.
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read " + path + ": not a regular file";
        return false;
    }
    char magic[4] = {};
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        const std::size_t got = std::fread(magic, 1, 4, f);
        std::fclose(f);
        // A file of fewer than four bytes counts as having no magic and goes to the text reader,
        // which then gives the reason for refusing it.
        if (got != 4) std::memset(magic, 0, 4);
    } else {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    tinygltf::TinyGLTF reader;
    std::string err, warn;
    // A binary glTF starts with the four bytes "glTF". Anything else is tried as JSON, so the
    // parser, not this test, decides whether the file is glTF at all.
    const bool binary = std::memcmp(magic, "glTF", 4) == 0;
    const bool ok = binary ? reader.LoadBinaryFromFile(&out, &err, &warn, path)
                           : reader.LoadASCIIFromFile(&out, &err, &warn, path);
    if (!ok) {
        // If the parser fails without an error text, its warning is used as the reason. Warnings
        // for a file that loads are dropped.
        error = path + " is not glTF that can be read: " + first_line(err.empty() ? warn : err);
        return false;
    }
    return true;
}

// The index is part of the text even when there is a name, since glTF names may be missing or
// shared by several objects. An empty name gives just the kind and index, such as "node 4".
std::string object_name(const char* kind, int index, const std::string& name) {
    std::string s = std::string(kind) + " " + std::to_string(index);
    if (!name.empty()) s += " \"" + name + "\"";
    return s;
}

namespace {

// Bytes per component, or 0 for a type that is not accepted. walk_accessor tests for 0 before it
// uses the size for elements or sparse indices, so a new type must be added both here and in
// component_value.
int component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Decodes one component at `p`, which must have component_size(type) readable bytes. A double
// holds each of these integer and float types exactly, so one return type serves them all.
double component_value(const unsigned char* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            // Signed types have one more negative value than positive ones: -128 / 127 is about
            // -1.008, so the result is clamped to -1. The 16-bit case does the same for -32768.
            const double v = double(static_cast<std::int8_t>(*p));
            return normalized ? std::max(v / 127.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0 : double(*p);
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t v;
            // Copied with memcpy rather than read through a cast pointer, because `p` points into
            // a byte array and need not be aligned for the type.
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.0, -1.0) : double(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.0 : double(v);
        }
        // `normalized` has no effect here or on floats; the division is for the 8- and 16-bit
        // types.
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return double(v);
        }
        // Floats land here. Other types have been turned away by the component_size test, so a
        // caller that skips that test would have its bytes read as a float.
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return double(v);
        }
    }
}

// The bytes of buffer view `view` from `offset`, checked to hold `count`
// elements of `element` bytes `stride` apart. Null with the reason.
const unsigned char* view_bytes(const tinygltf::Model& m, int view, std::size_t offset, std::size_t count,
                                std::size_t element, std::size_t stride, std::string& error) {
    if (view < 0 || std::size_t(view) >= m.bufferViews.size()) {
        error = "buffer view " + std::to_string(view) + " does not exist";
        return nullptr;
    }
    const tinygltf::BufferView& bv = m.bufferViews[std::size_t(view)];
    // The view's buffer index comes from the file as well, so it is checked before it is used to
    // index `buffers`.
    if (bv.buffer < 0 || std::size_t(bv.buffer) >= m.buffers.size()) {
        error = "buffer view " + std::to_string(view) + " names buffer " + std::to_string(bv.buffer) +
                ", which does not exist";
        return nullptr;
    }
    const std::vector<unsigned char>& data = m.buffers[std::size_t(bv.buffer)].data;
    // All sums in 64 bits: a count near 2^32 times a stride must not wrap.
    const std::uint64_t view_end = std::uint64_t(bv.byteOffset) + bv.byteLength;
    // The view is checked against the buffer first and the elements against the view below. Both
    // are needed: elements that fit their view prove nothing if the view itself runs past the
    // data.
    if (view_end > data.size()) {
        error = "buffer view " + std::to_string(view) + " (" + std::to_string(bv.byteLength) + " bytes at " +
                std::to_string(bv.byteOffset) + ") does not lie inside its buffer of " + std::to_string(data.size()) +
                " bytes";
        return nullptr;
    }
    if (count > 0) {
        // The last element needs its own bytes but not the padding after it. Three 12-byte
        // elements 16 apart from byte 0 need 16 * 2 + 12 = 44 bytes, not 48. The count must be
        // above zero here, or count - 1 would wrap.
        const std::uint64_t need = std::uint64_t(offset) + std::uint64_t(stride) * (count - 1) + element;
        if (need > bv.byteLength || offset > bv.byteLength) {
            error = std::to_string(count) + " elements of " + std::to_string(element) + " bytes, " +
                    std::to_string(stride) + " apart from byte " + std::to_string(offset) + ", do not fit buffer view " +
                    std::to_string(view) + " of " + std::to_string(bv.byteLength) + " bytes";
            return nullptr;
        }
    }
    // Points into the model's own buffer, so it is valid as long as the model lives and that
    // buffer's data is not resized.
    return data.data() + bv.byteOffset + offset;
}

// Reads accessor `index` element by element through `put(element, component, value)`.
template <class Put>
bool walk_accessor(const tinygltf::Model& m, int index, int components, std::string& error, Put put) {
    // `put` is called for the base values in element order, then again for the elements that
    // sparse values replace, so it must let a later call overwrite an earlier one. If the sparse
    // part is refused, the base values have already been delivered.
    const std::string name = "accessor " + std::to_string(index);
    if (index < 0 || std::size_t(index) >= m.accessors.size()) {
        error = name + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[std::size_t(index)];
    const int have = tinygltf::GetNumComponentsInType(std::uint32_t(a.type));
    const int size = component_size(a.componentType);
    if (size == 0) {
        error = name + ": component type " + std::to_string(a.componentType) + " is not one glTF defines";
        return false;
    }
    // This also refuses an unknown accessor type, for which tinygltf gives -1 components.
    if (have != components) {
        error = name + " has " + std::to_string(have) + " components per element, not " + std::to_string(components);
        return false;
    }
    // Matrices of 1- and 2-byte components pad their columns; no attribute
    // read here is one.
    if (a.type == TINYGLTF_TYPE_MAT2 || (a.type == TINYGLTF_TYPE_MAT3 && size < 4)) {
        error = name + ": matrices of this component type are not read";
        return false;
    }
    const std::size_t element = std::size_t(size) * std::size_t(components);
    if (a.bufferView >= 0) {
        const tinygltf::BufferView& bv = a.bufferView < int(m.bufferViews.size()) ? m.bufferViews[std::size_t(a.bufferView)]
                                                                                  : tinygltf::BufferView();
        // A stride of 0 means the elements are packed tightly. For float vectors of three the
        // element is 12 bytes; a stride of 16 steps over 4 bytes of other data after each one.
        const std::size_t stride = bv.byteStride ? bv.byteStride : element;
        if (stride < element) {
            error = name + ": byte stride " + std::to_string(stride) + " is smaller than its element";
            return false;
        }
        std::string why;
        const unsigned char* p = view_bytes(m, a.bufferView, a.byteOffset, a.count, element, stride, why);
        if (!p) {
            error = name + ": " + why;
            return false;
        }
        for (std::size_t e = 0; e < a.count; ++e) {
            for (int c = 0; c < components; ++c) {
                put(e, c, component_value(p + e * stride + std::size_t(c * size), a.componentType, a.normalized));
            }
        }
    } else {
        // No buffer view: zeros, unless sparse values replace some.
        for (std::size_t e = 0; e < a.count; ++e) {
            for (int c = 0; c < components; ++c) put(e, c, 0.0);
        }
    }
    if (a.sparse.isSparse) {
        const std::size_t count = a.sparse.count > 0 ? std::size_t(a.sparse.count) : 0;
        const int index_type = a.sparse.indices.componentType;
        const int index_size = component_size(index_type);
        // component_size also accepts signed and float types, which are valid for values but not
        // for indices, so they are ruled out here by name.
        if (index_size == 0 || index_type == TINYGLTF_COMPONENT_TYPE_BYTE || index_type == TINYGLTF_COMPONENT_TYPE_SHORT ||
            index_type == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            error = name + ": sparse indices of component type " + std::to_string(index_type) + " are not unsigned integers";
            return false;
        }
        if (count > a.count) {
            error = name + ": " + std::to_string(count) + " sparse values for " + std::to_string(a.count) + " elements";
            return false;
        }
        std::string why;
        // Sparse indices and values are tightly packed, so the element size is passed as the
        // stride too. A negative offset is read as 0, since the cast to an unsigned size would
        // turn it into a huge one.
        const unsigned char* ip = view_bytes(m, a.sparse.indices.bufferView, std::size_t(std::max(0, a.sparse.indices.byteOffset)),
                                             count, std::size_t(index_size), std::size_t(index_size), why);
        // The values are looked up only once the indices are good, so `why` keeps the first reason
        // instead of being overwritten by a second.
        const unsigned char* vp =
            ip ? view_bytes(m, a.sparse.values.bufferView, std::size_t(std::max(0, a.sparse.values.byteOffset)), count, element,
                            element, why)
               : nullptr;
        if (!ip || !vp) {
            error = name + ", sparse: " + why;
            return false;
        }
        // Starts below zero so that index 0 is accepted as the first one.
        double previous = -1;
        for (std::size_t i = 0; i < count; ++i) {
            const double at = component_value(ip + i * std::size_t(index_size), index_type, false);
            // Strictly increasing and inside the accessor, as glTF requires.
            if (at >= double(a.count) || at <= previous) {
                error = name + ": sparse index " + std::to_string(std::uint64_t(at)) + " at " + std::to_string(i) +
                        " is not increasing and below the count " + std::to_string(a.count);
                return false;
            }
            previous = at;
            for (int c = 0; c < components; ++c) {
                put(std::size_t(at), c, component_value(vp + i * element + std::size_t(c * size), a.componentType, a.normalized));
            }
        }
    }
    return true;
}

}  // namespace

bool read_accessor(const tinygltf::Model& m, int index, int components, std::vector<double>& out, std::string& error) {
    // The count is needed before walk_accessor has checked the index, so the index is tested here
    // as well. A bad one gives a count of 0, and walk_accessor then reports it.
    const std::size_t count = index >= 0 && std::size_t(index) < m.accessors.size() ? m.accessors[std::size_t(index)].count : 0;
    // Sized up front because the callback writes by position: component c of element e goes to e *
    // components + c. For vectors of three, element 2 starts at 6.
    out.assign(count * std::size_t(components), 0.0);
    bool finite = true;
    const bool ok = walk_accessor(m, index, components, error, [&](std::size_t e, int c, double v) {
        out[e * std::size_t(components) + std::size_t(c)] = v;
        // Float accessors can hold NaN or infinity. Refusing them here lets read_clips compare and
        // subtract key times without testing for them again.
        finite = finite && std::isfinite(v);
    });
    if (ok && !finite) {
        error = "accessor " + std::to_string(index) + " holds a value that is not a finite number";
        return false;
    }
    return ok;
}

bool read_unsigned(const tinygltf::Model& m, int index, int components, std::vector<std::uint32_t>& out,
                   std::string& error) {
    // walk_accessor accepts signed and float accessors too, and converting a value such as -1.0 to
    // an unsigned integer is undefined, so the type is checked before the walk. A bad index passes
    // through and is reported by the walk.
    if (index >= 0 && std::size_t(index) < m.accessors.size()) {
        const int type = m.accessors[std::size_t(index)].componentType;
        if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            error = "accessor " + std::to_string(index) + " does not hold unsigned integers";
            return false;
        }
    }
    const std::size_t count = index >= 0 && std::size_t(index) < m.accessors.size() ? m.accessors[std::size_t(index)].count : 0;
    out.assign(count * std::size_t(components), 0);
    return walk_accessor(m, index, components, error, [&](std::size_t e, int c, double v) {
        out[e * std::size_t(components) + std::size_t(c)] = std::uint32_t(v);
    });
}

bool read_scene(const tinygltf::Model& m, int scene, SceneGraph& g, std::string& error) {
    if (m.scenes.empty()) {
        error = "the file has no scene";
        return false;
    }
    // A negative argument asks for the file's default scene; if that is unset or out of range,
    // scene 0 is taken. An explicit number gets no such fallback and is refused below.
    if (scene < 0) scene = m.defaultScene >= 0 && std::size_t(m.defaultScene) < m.scenes.size() ? m.defaultScene : 0;
    if (std::size_t(scene) >= m.scenes.size()) {
        error = "--scene " + std::to_string(scene) + ": the file has " + std::to_string(m.scenes.size()) + " scenes";
        return false;
    }
    g.scene = scene;
    const std::size_t n = m.nodes.size();
    // The graph's arrays are indexed by the file's node number and cover all nodes, not just those
    // of the scene. Everything is reset, so a graph can be reused; after a failure it may be
    // partly filled.
    g.parent.assign(n, -1);
    g.in_scene.assign(n, false);
    g.rest.assign(n, Trs{});
    g.has_matrix.assign(n, false);
    g.order.clear();
    std::vector<int> parents_seen(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const tinygltf::Node& node = m.nodes[i];
        for (int c : node.children) {
            if (c < 0 || std::size_t(c) >= n) {
                error = object_name("node", int(i), node.name) + ": child " + std::to_string(c) + " does not exist";
                return false;
            }
            // Counts mentions, not distinct parents, so a node that lists the same child twice, as
            // in [4, 4], is refused too.
            if (++parents_seen[std::size_t(c)] > 1) {
                error = object_name("node", c, m.nodes[std::size_t(c)].name) + " has more than one parent";
                return false;
            }
            // Links are recorded across the whole node array before the scene is walked, so the
            // root test below sees a parent that lies outside the scene.
            g.parent[std::size_t(c)] = int(i);
        }
        Trs& t = g.rest[i];
        // A full matrix takes precedence over separate translation, rotation and scale. The flag
        // is kept because the split form no longer shows where it came from, and read_clips must
        // refuse to animate such a node.
        if (node.matrix.size() == 16) {
            t = decompose(from_column_major(node.matrix.data()));
            g.has_matrix[i] = true;
        } else {
            // A part the node does not give keeps its default from Trs.
            if (node.translation.size() == 3) t.t = {node.translation[0], node.translation[1], node.translation[2]};
            if (node.rotation.size() == 4) t.r = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
            if (node.scale.size() == 3) t.s = {node.scale[0], node.scale[1], node.scale[2]};
        }
        for (double v : {t.t[0], t.t[1], t.t[2], t.r[0], t.r[1], t.r[2], t.r[3], t.s[0], t.s[1], t.s[2]}) {
            if (!std::isfinite(v)) {
                error = object_name("node", int(i), node.name) + ": its transform is not finite numbers";
                return false;
            }
        }
    }
    // Depth first from the roots; a cycle never reaches a root, so nodes on
    // one are simply not in the scene, unless a root is on it.
    std::vector<int> stack;
    // Pushed in reverse so that the stack gives them back in file order. With roots [5, 2] and
    // children [7, 8] under node 5, the order becomes 5, 7, 8, 2.
    for (auto it = m.scenes[std::size_t(scene)].nodes.rbegin(); it != m.scenes[std::size_t(scene)].nodes.rend(); ++it) {
        if (*it < 0 || std::size_t(*it) >= n) {
            error = object_name("scene", scene, m.scenes[std::size_t(scene)].name) + ": node " + std::to_string(*it) +
                    " does not exist";
            return false;
        }
        // Together with the one-parent rule above, this means the walk below meets a node again
        // only if the scene lists the same root twice.
        if (g.parent[std::size_t(*it)] >= 0) {
            error = object_name("node", *it, m.nodes[std::size_t(*it)].name) + " is a root of " +
                    object_name("scene", scene, m.scenes[std::size_t(scene)].name) + " and a child of node " +
                    std::to_string(g.parent[std::size_t(*it)]);
            return false;
        }
        stack.push_back(*it);
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (g.in_scene[std::size_t(i)]) {
            error = object_name("node", i, m.nodes[std::size_t(i)].name) + " is reached twice from the scene";
            return false;
        }
        g.in_scene[std::size_t(i)] = true;
        // A node is added before its children are pushed, so code that goes through `order` finds
        // each parent's result ready before its children need it.
        g.order.push_back(i);
        const auto& children = m.nodes[std::size_t(i)].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return true;
}

Xform rest_world(const SceneGraph& g, int node) {
    Xform w = trs_matrix(g.rest[std::size_t(node)]);
    // Climbs from the node to its root, putting each parent's transform on the outside of what has
    // been gathered. The node should be in the scene: its chain of parents then ends at a root,
    // where parent is -1.
    for (int p = g.parent[std::size_t(node)]; p >= 0; p = g.parent[std::size_t(p)]) {
        w = compose(trs_matrix(g.rest[std::size_t(p)]), w);
    }
    return w;
}

bool read_clips(const tinygltf::Model& m, const SceneGraph& g, std::vector<Clip>& out, std::string& error) {
    out.clear();
    for (std::size_t ai = 0; ai < m.animations.size(); ++ai) {
        const tinygltf::Animation& anim = m.animations[ai];
        const std::string where = object_name("animation", int(ai), anim.name);
        Clip clip;
        clip.index = int(ai);
        clip.name = anim.name;
        if (anim.extras.IsObject()) {
            // tinygltf gives a null value for a key that is absent, and IsNumber is false for it.
            const tinygltf::Value& fps = anim.extras.Get("fps");
            const tinygltf::Value& frames = anim.extras.Get("frames");
            if (fps.IsNumber() && frames.IsNumber()) {
                const double f = fps.GetNumberAsDouble(), k = frames.GetNumberAsDouble();
                // Both numbers are taken or neither: a rate of 30 with 24.5 frames leaves both at
                // 0. The upper limit on the frame count also makes it fit an int before the cast
                // below.
                if (f > 0 && std::isfinite(f) && k >= 1 && k <= 1e6 && k == std::floor(k)) {
                    clip.fps = f;
                    clip.frames = int(k);
                }
            }
        }
        for (std::size_t ci = 0; ci < anim.channels.size(); ++ci) {
            const tinygltf::AnimationChannel& ch = anim.channels[ci];
            const std::string cwhere = where + ", channel " + std::to_string(ci);
            Track t;
            if (ch.target_path == "translation") {
                t.path = Path::translation;
            } else if (ch.target_path == "rotation") {
                t.path = Path::rotation;
            } else if (ch.target_path == "scale") {
                t.path = Path::scale;
            } else {
                // Skipped before its sampler is read, so such a channel adds nothing to the clip's
                // duration either.
                continue;  // morph target weights: the format has no morphs
            }
            if (ch.target_node < 0 || std::size_t(ch.target_node) >= m.nodes.size()) {
                error = cwhere + ": target node " + std::to_string(ch.target_node) + " does not exist";
                return false;
            }
            // A channel that moves a node of another scene moves nothing
            // here, but the animation still lasts as long as its keys.
            const bool here = g.in_scene[std::size_t(ch.target_node)];
            // Tested only for nodes of this scene; a matrix node elsewhere does not cause a
            // refusal, as its track is dropped.
            if (here && g.has_matrix[std::size_t(ch.target_node)]) {
                error = cwhere + " moves " +
                        object_name("node", ch.target_node, m.nodes[std::size_t(ch.target_node)].name) +
                        ", whose transform is a matrix (glTF allows no animation there)";
                return false;
            }
            t.node = ch.target_node;
            if (ch.sampler < 0 || std::size_t(ch.sampler) >= anim.samplers.size()) {
                error = cwhere + ": sampler " + std::to_string(ch.sampler) + " does not exist";
                return false;
            }
            const tinygltf::AnimationSampler& s = anim.samplers[std::size_t(ch.sampler)];
            if (s.interpolation == "STEP") {
                t.interp = Interp::step;
            } else if (s.interpolation == "CUBICSPLINE") {
                t.interp = Interp::cubic;
            } else if (s.interpolation == "LINEAR" || s.interpolation.empty()) {
                t.interp = Interp::linear;
            } else {
                error = cwhere + ": interpolation \"" + s.interpolation + "\" is not one glTF defines";
                return false;
            }
            std::string why;
            if (!read_accessor(m, s.input, 1, t.times, why)) {
                error = cwhere + ", input: " + why;
                return false;
            }
            const int width = t.path == Path::rotation ? 4 : 3;
            if (!read_accessor(m, s.output, width, t.values, why)) {
                error = cwhere + ", output: " + why;
                return false;
            }
            const std::size_t keys = t.times.size();
            // Cubic keys store three vectors each: in-tangent, value, out-tangent. Five cubic
            // rotation keys need 5 * 4 * 3 = 60 numbers, while five linear ones need 20.
            const std::size_t per_key = std::size_t(width) * (t.interp == Interp::cubic ? 3 : 1);
            if (keys == 0 || t.values.size() != keys * per_key) {
                error = cwhere + ": " + std::to_string(keys) + " key times for " +
                        std::to_string(t.values.size() / std::size_t(width)) + " output values";
                return false;
            }
            for (std::size_t k = 0; k < keys; ++k) {
                // Equal times are refused as well as falling ones. sample_track depends on this:
                // it searches the times by bisection and divides by the gap between two keys.
                if (t.times[k] < 0 || (k > 0 && !(t.times[k] > t.times[k - 1]))) {
                    error = cwhere + ": key time " + std::to_string(k) + " is negative or not after the one before";
                    return false;
                }
            }
            // Times increase, so the last one is the track's latest. This must stay ahead of the
            // push below, which moves the track's vectors away.
            clip.duration = std::max(clip.duration, t.times.back());
            if (here) clip.tracks.push_back(std::move(t));
        }
        // Added even when no track was kept, so on success out[i] belongs to animation i.
        out.push_back(std::move(clip));
    }
    return true;
}

namespace {

// Track value at time t into `v` (width numbers).
void sample_track(const Track& t, double time, double* v) {
    // Needs at least one key and values that match the key count, both of which read_clips has
    // checked. `v` must have room for 4 numbers when the track is a rotation, else 3.
    const int width = t.path == Path::rotation ? 4 : 3;
    const std::size_t keys = t.times.size();
    const bool cubic = t.interp == Interp::cubic;
    // The value of key k: for cubic splines the middle of its three.
    auto key = [&](std::size_t k) { return &t.values[(cubic ? 3 * k + 1 : k) * std::size_t(width)]; };
    // Times outside the keys hold the nearest end value instead of extrapolating; a track that
    // starts at 1.0 gives its first value at 0.2.
    if (time <= t.times[0] || keys == 1) {
        std::copy(key(0), key(0) + width, v);
    } else if (time >= t.times[keys - 1]) {
        std::copy(key(keys - 1), key(keys - 1) + width, v);
    } else {
        // Finds the last key at or before `time`. With keys at 0, 0.5 and 1, a time of 0.75 gives
        // k = 1 and u = 0.5, and a time of exactly 0.5 gives k = 1 and u = 0, so a step track
        // changes right on its key. The end cases above guarantee that key k + 1 exists.
        const std::size_t k = std::size_t(std::upper_bound(t.times.begin(), t.times.end(), time) - t.times.begin()) - 1;
        const double t0 = t.times[k], t1 = t.times[k + 1], dt = t1 - t0;
        const double u = (time - t0) / dt;
        if (t.interp == Interp::step) {
            std::copy(key(k), key(k) + width, v);
        } else if (t.interp == Interp::linear) {
            if (t.path == Path::rotation) {
                const double* a = key(k);
                const double* b = key(k + 1);
                const auto q = quat_slerp_short({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, u);
                std::copy(q.begin(), q.end(), v);
            } else {
                for (int c = 0; c < width; ++c) v[c] = (1 - u) * key(k)[c] + u * key(k + 1)[c];
            }
        } else {
            // Hermite spline with the out-tangent of key k and the in-tangent
            // of key k + 1, both scaled by the interval.
            const double* p0 = key(k);
            const double* m0 = &t.values[(3 * k + 2) * std::size_t(width)];
            const double* p1 = key(k + 1);
            const double* m1 = &t.values[(3 * (k + 1)) * std::size_t(width)];
            const double u2 = u * u, u3 = u2 * u;
            // At u = 0 just h00 is 1 and the rest are 0, so the curve passes through p0; at u = 1
            // the same holds for h01 and p1. Halfway the weights are 0.5, 0.125, 0.5 and -0.125.
            const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
            for (int c = 0; c < width; ++c) v[c] = h00 * p0[c] + h10 * dt * m0[c] + h01 * p1[c] + h11 * dt * m1[c];
        }
    }
    // Blending quaternions component by component, as the spline does, does not keep unit length,
    // and stored keys may be slightly off as well, so every rotation is normalized whichever
    // branch produced it.
    if (t.path == Path::rotation) {
        const auto q = quat_normalized({v[0], v[1], v[2], v[3]});
        std::copy(q.begin(), q.end(), v);
    }
}

}  // namespace

void sample_clip(const Clip& clip, const SceneGraph& g, double t, std::vector<Trs>& local) {
    // Starting from the rest pose gives unanimated nodes, and the untouched parts of animated
    // ones, their own values. Each track replaces one part outright; if two tracks set the same
    // part of a node, the later one wins. The graph must be the one the clip was read with, since
    // track.node indexes this array.
    local = g.rest;
    for (const Track& track : clip.tracks) {
        Trs& x = local[std::size_t(track.node)];
        double v[4];
        sample_track(track, t, v);
        if (track.path == Path::translation) {
            x.t = {v[0], v[1], v[2]};
        } else if (track.path == Path::rotation) {
            x.r = {v[0], v[1], v[2], v[3]};
        } else {
            x.s = {v[0], v[1], v[2]};
        }
    }
}

// Looks at kept tracks, so a node that is animated but lies outside the scene gives false, while a
// track that holds one constant value still counts.
bool animated(const std::vector<Clip>& clips, int node) {
    for (const Clip& c : clips) {
        for (const Track& t : c.tracks) {
            if (t.node == node) return true;
        }
    }
    return false;
}

}  // namespace gltf_import
