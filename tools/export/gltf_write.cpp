// Laying the export out as binary glTF: one JSON chunk, written with
// nlohmann-json, and one binary chunk that holds every buffer view, images
// included. The container itself is a 12-byte header and two chunk headers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "tools/export/export_model.h"
#include "tools/export/gltf_space.h"

namespace gltf_export {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFloat = 5126, kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kNearest = 9728, kLinear = 9729, kRepeat = 10497;

// What this file's figures are, for a reader that wants the model's own
// values back: a model-space point p is stored as scale · A · p and a root
// bone's rotation q as A ⊗ q (A: axis_rotation, a unit quaternion x, y, z, w).
constexpr int kContract = 3;

// Grows the JSON document and the binary chunk side by side. The add_ methods append and return
// the new entry's index, which is how other JSON objects refer to it, so entries must not be
// removed or reordered afterwards.
class Layout {
public:
    Json doc;
    std::vector<std::uint8_t> bin;

    // Starts each view on a multiple of 4, which float and 32-bit accessors need: with 10 bytes in
    // bin, two zeros go in and the view starts at 12. The padding counts in no view's byteLength.
    // A target of 0 leaves the property out, as for images, animation data and inverse bind
    // matrices.
    int add_view(const void* data, std::size_t bytes, int target) {
        while (bin.size() % 4) bin.push_back(0);
        Json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}};
        if (target) view["target"] = target;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), p, p + bytes);
        doc["bufferViews"].push_back(view);
        return int(doc["bufferViews"].size()) - 1;
    }

    // Float accessors; `bounds` adds min and max, which glTF requires of
    // positions and animation times.
    int add_floats(const std::vector<float>& v, int components, const char* type, int target, bool bounds) {
        // glTF counts whole elements, not floats: 12 floats of VEC3 make a count of 4.
        const std::size_t count = v.size() / std::size_t(components);
        Json a = {{"bufferView", add_view(v.data(), v.size() * sizeof(float), target)},
                  {"componentType", kFloat},
                  {"count", count},
                  {"type", type}};
        if (bounds) {
            Json lo = Json::array(), hi = Json::array();
            for (int c = 0; c < components; ++c) {
                // Any finite first value replaces these infinities. With bounds set, v needs at
                // least one element, because JSON has no way to write an infinity.
                float mn = INFINITY, mx = -INFINITY;
                for (std::size_t i = 0; i < count; ++i) {
                    mn = std::fmin(mn, v[i * std::size_t(components) + std::size_t(c)]);
                    mx = std::fmax(mx, v[i * std::size_t(components) + std::size_t(c)]);
                }
                lo.push_back(mn);
                hi.push_back(mx);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        return push_accessor(a);
    }

    int add_accessor(const void* data, std::size_t bytes, int component_type, std::size_t count, const char* type,
                     int target) {
        return push_accessor({{"bufferView", add_view(data, bytes, target)},
                              {"componentType", component_type},
                              {"count", count},
                              {"type", type}});
    }

private:
    int push_accessor(const Json& a) {
        doc["accessors"].push_back(a);
        return int(doc["accessors"].size()) - 1;
    }
};

Json floats(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

// Stores one mesh record's vertex data and indices through the layout and appends the primitive
// that refers to them to `out`. The vertex count comes from joints, which holds one entry per
// vertex, so the other vertex arrays must describe the same number.
void add_primitive(Layout& l, const Primitive& p, Json& out) {
    const std::size_t vertices = p.joints.size();
    std::vector<std::uint8_t> joints(vertices * 4, 0);
    std::vector<float> weights(vertices * 4, 0.0f);
    for (std::size_t v = 0; v < vertices; ++v) {
        // glTF wants four joints and four weights per vertex, with the weights summing to 1. A
        // vertex on bone 5 becomes joints 5, 0, 0, 0 and weights 1, 0, 0, 0.
        joints[4 * v] = p.joints[v];
        weights[4 * v] = 1.0f;
    }
    Json attributes = {
        {"POSITION", l.add_floats(p.positions, 3, "VEC3", kArrayBuffer, true)},
        {"NORMAL", l.add_floats(p.normals, 3, "VEC3", kArrayBuffer, false)},
        {"TEXCOORD_0", l.add_floats(p.texcoords, 2, "VEC2", kArrayBuffer, false)},
        {"JOINTS_0", l.add_accessor(joints.data(), joints.size(), kUnsignedByte, vertices, "VEC4", kArrayBuffer)},
        {"WEIGHTS_0", l.add_floats(weights, 4, "VEC4", kArrayBuffer, false)},
    };
    int indices;
    // 65535 is the primitive-restart value of 16-bit indices, which glTF forbids.
    if (vertices < 65535) {
        // At most 65534 vertices get here, so the highest index is 65533 and narrowing loses
        // nothing.
        std::vector<std::uint16_t> narrow(p.indices.begin(), p.indices.end());
        indices = l.add_accessor(narrow.data(), narrow.size() * 2, kUnsignedShort, narrow.size(), "SCALAR",
                                 kElementArrayBuffer);
    } else {
        indices = l.add_accessor(p.indices.data(), p.indices.size() * 4, kUnsignedInt, p.indices.size(), "SCALAR",
                                 kElementArrayBuffer);
    }
    // Mode 4 is a triangle list. The texture record's index serves as the material index because
    // glb_bytes writes one material per texture, in the same order.
    out.push_back({{"attributes", attributes}, {"indices", indices}, {"material", p.material}, {"mode", 4}});
}

// The document's header: the asset record with the axis change and the
// scale, the one extension a flat texture needs, and the default scene.
void add_asset(Json& doc, const ExportModel& model) {
    Json axis = Json::array();
    for (double c : kAxisRotation) axis.push_back(c);
    doc["asset"] = {
        {"version", "2.0"},
        {"generator", "penwick-export"},
        {"extras", {{"penwick", {{"contract", kContract}, {"axis_rotation", axis}, {"scale", model.scale}}}}}};
    const bool unlit = std::any_of(model.textures.begin(), model.textures.end(),
                                   [](const TextureOut& t) { return (t.flags & mdl::TEX_FLAT) != 0; });
    if (unlit) doc["extensionsUsed"] = Json::array({"KHR_materials_unlit"});
    doc["scene"] = 0;
}

// The bones first, so that joint j is node j, then the root node (node
// `bones`), which holds the root bones as its children. It has no
// transform: the root bones themselves carry the turn into glTF's axes.
Json skeleton_nodes(const ExportModel& model) {
    Json nodes = Json::array();
    for (const BoneNode& b : model.bones) {
        nodes.push_back(
            {{"name", b.name}, {"translation", floats(b.translation, 3)}, {"rotation", floats(b.rotation, 4)}});
    }
    Json root_node = {{"name", model.name}};
    Json roots = Json::array();
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
        const int parent = model.bones[i].parent;
        if (parent < 0) {
            roots.push_back(i);
        } else {
            Json& p = nodes[std::size_t(parent)];
            if (!p.contains("children")) p["children"] = Json::array();
            p["children"].push_back(i);
        }
    }
    if (!roots.empty()) root_node["children"] = roots;
    nodes.push_back(root_node);
    return nodes;
}

// Meshes, nodes and the scene: one node per mesh after the skeleton's.
void add_meshes_and_nodes(Layout& l, const ExportModel& model, int root) {
    Json nodes = skeleton_nodes(model);
    Json scene_nodes = Json::array({root});
    if (!model.meshes.empty()) {
        Json meshes = Json::array();
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            Json primitives = Json::array();
            for (const Primitive& p : model.meshes[i].primitives) add_primitive(l, p, primitives);
            meshes.push_back({{"name", model.meshes[i].name}, {"primitives", primitives}});
            // At the scene root and without a transform: glTF ignores a
            // skinned mesh node's own placement.
            nodes.push_back({{"name", model.meshes[i].name}, {"mesh", i}, {"skin", 0}});
            scene_nodes.push_back(int(nodes.size()) - 1);
        }
        l.doc["meshes"] = meshes;
    }
    l.doc["nodes"] = nodes;
    l.doc["scenes"] = Json::array({{{"nodes", scene_nodes}}});
}

// The skin binds the meshes; a model with nothing to draw has none.
void add_skin(Layout& l, const ExportModel& model, int root) {
    if (model.bones.empty() || model.meshes.empty()) return;
    std::vector<float> ibm;
    for (const BoneNode& b : model.bones) ibm.insert(ibm.end(), b.inverse_bind, b.inverse_bind + 16);
    Json joints = Json::array();
    for (std::size_t i = 0; i < model.bones.size(); ++i) joints.push_back(i);
    l.doc["skins"] = Json::array(
        {{{"inverseBindMatrices", l.add_floats(ibm, 16, "MAT4", 0, false)}, {"skeleton", root}, {"joints", joints}}});
}

// Images, the one sampler, textures and materials: texture i is image i
// and material i.
void add_materials(Layout& l, const ExportModel& model) {
    if (model.textures.empty()) return;
    Json images = Json::array(), textures = Json::array(), materials = Json::array();
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
        const TextureOut& t = model.textures[i];
        const std::string& name = t.name;
        images.push_back(
            {{"name", name}, {"mimeType", "image/png"}, {"bufferView", l.add_view(t.png.data(), t.png.size(), 0)}});
        textures.push_back({{"name", name}, {"sampler", 0}, {"source", i}});
        Json material = {{"name", name},
                         {"pbrMetallicRoughness",
                          {{"baseColorTexture", {{"index", i}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}},
                         {"doubleSided", true}};
        if (t.flags & mdl::TEX_FLAT) material["extensions"] = {{"KHR_materials_unlit", Json::object()}};
        if (t.flags & mdl::TEX_CHROME) material["extras"] = {{"chrome", true}};
        materials.push_back(material);
    }
    l.doc["images"] = images;
    const int filter = model.sampling == Sampling::nearest ? kNearest : kLinear;
    l.doc["samplers"] =
        Json::array({{{"magFilter", filter}, {"minFilter", filter}, {"wrapS", kRepeat}, {"wrapT", kRepeat}}});
    l.doc["textures"] = textures;
    l.doc["materials"] = materials;
}

// One animation per exported sequence: a translation and a rotation channel
// for every bone, all sharing the sequence's key times.
void add_animations(Layout& l, const ExportModel& model) {
    const int bones = int(model.bones.size());
    if (bones == 0 || model.animations.empty()) return;
    Json animations = Json::array();
    for (const AnimationOut& a : model.animations) {
        const int input = l.add_floats(a.times, 1, "SCALAR", 0, true);
        Json samplers = Json::array(), channels = Json::array();
        for (int b = 0; b < bones; ++b) {
            const std::pair<const char*, const std::vector<float>*> paths[] = {
                {"translation", &a.translations[std::size_t(b)]}, {"rotation", &a.rotations[std::size_t(b)]}};
            for (const auto& [path, values] : paths) {
                const bool vec3 = std::strcmp(path, "translation") == 0;
                const int output = l.add_floats(*values, vec3 ? 3 : 4, vec3 ? "VEC3" : "VEC4", 0, false);
                samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
                channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", b}, {"path", path}}}});
            }
        }
        animations.push_back({{"name", a.name},
                              {"channels", channels},
                              {"samplers", samplers},
                              {"extras", {{"sequence", a.sequence}, {"fps", a.fps}, {"frames", a.frames}}}});
    }
    l.doc["animations"] = animations;
}

// The container: a 12-byte header, the JSON chunk padded with spaces and
// the binary chunk padded with zeros; empty when the whole would not fit
// the 32-bit length binary glTF counts in.
std::vector<std::uint8_t> glb_container(Layout& l) {
    while (l.bin.size() % 4) l.bin.push_back(0);
    if (!l.bin.empty()) l.doc["buffers"] = Json::array({{{"byteLength", l.bin.size()}}});

    std::string json = l.doc.dump();
    while (json.size() % 4) json.push_back(' ');

    std::vector<std::uint8_t> out;
    auto put_u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const std::size_t total = 12 + 8 + json.size() + (l.bin.empty() ? 0 : 8 + l.bin.size());
    if (total > 0xFFFFFFFFu) return {};
    put_u32(0x46546C67);  // "glTF"
    put_u32(2);
    put_u32(std::uint32_t(total));
    put_u32(std::uint32_t(json.size()));
    put_u32(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    if (!l.bin.empty()) {
        put_u32(std::uint32_t(l.bin.size()));
        put_u32(0x004E4942);  // "BIN\0"
        out.insert(out.end(), l.bin.begin(), l.bin.end());
    }
    return out;
}

}  // namespace

// Sections in the order the document lists them; the buffer views and
// accessors fall in where the first primitive adds them.
std::vector<std::uint8_t> glb_bytes(const ExportModel& model) {
    Layout l;
    add_asset(l.doc, model);
    const int root = int(model.bones.size());
    add_meshes_and_nodes(l, model, root);
    add_skin(l, model, root);
    add_materials(l, model);
    add_animations(l, model);
    return glb_container(l);
}

}  // namespace gltf_export
