// Materials as the format's palette textures: the base colour image at its
// own size (the viewer's upload resamples it as for any model), or a small
// plain texture of the base colour factor; 256 colours or fewer are kept
// exactly, more are reduced by median cut.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "model/model_format.h"
#include "tools/import/import_model.h"
#include "tools/import/palette.h"

namespace gltf_import {

namespace {

constexpr std::size_t kTextureNameBytes = 63;  // 64 with the terminator
constexpr int kPlainSize = 8;                  // sides of a material's plain colour texture

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linear_to_srgb(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
std::uint8_t srgb_byte(double linear) { return std::uint8_t(std::lround(linear_to_srgb(linear) * 255)); }

struct Key {
    int image;
    std::array<double, 3> factor;
    std::int32_t flags;
    bool operator<(const Key& o) const {
        return std::tie(image, factor, flags) < std::tie(o.image, o.factor, o.flags);
    }
};

bool truthy(const tinygltf::Value& v) {
    return (v.IsBool() && v.Get<bool>()) || (v.IsNumber() && v.GetNumberAsDouble() != 0);
}

// The image's pixels as RGB bytes, rows from the first, its colour factor
// applied (in linear light, as a glTF reader multiplies them).
bool image_rgb(const tinygltf::Model& m, int index, const std::array<double, 3>& factor, std::vector<std::uint8_t>& rgb,
               std::string& error) {
    const tinygltf::Image& img = m.images[std::size_t(index)];
    const std::string where = object_name("image", index, img.name);
    if (img.width <= 0 || img.height <= 0 || img.image.empty()) {
        error = where + " could not be decoded (PNG and JPEG are read)";
        return false;
    }
    const int comp = img.component, bytes = img.bits == 16 ? 2 : 1;
    const std::size_t count = std::size_t(img.width) * std::size_t(img.height);
    if ((img.bits != 8 && img.bits != 16) || comp < 1 || comp > 4 ||
        img.image.size() < count * std::size_t(comp) * std::size_t(bytes)) {
        error = where + ": " + std::to_string(img.bits) + "-bit pixels of " + std::to_string(comp) +
                " components are not read";
        return false;
    }
    std::array<std::array<std::uint8_t, 256>, 3> table;
    for (std::size_t c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            table[c][std::size_t(v)] = factor[c] == 1.0 ? std::uint8_t(v) : srgb_byte(srgb_to_linear(v / 255.0) * factor[c]);
        }
    }
    rgb.resize(count * 3);
    for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Grey images (one or two components) repeat their first.
            const std::size_t from = comp >= 3 ? c : 0;
            // 16-bit samples are decoded to native (little-endian) order: the
            // high byte, the second, is the 8-bit value.
            const std::uint8_t v = img.image[(p * std::size_t(comp) + from) * std::size_t(bytes) + std::size_t(bytes - 1)];
            rgb[3 * p + c] = table[c][v];
        }
    }
    return true;
}

}  // namespace

bool build_textures(const tinygltf::Model& m, const std::vector<bool>& material_used, model_writer::Model& out,
                    std::vector<int>& texture_of_material, std::string& error) {
    std::map<Key, int> index_of;
    texture_of_material.assign(m.materials.size() + 1, -1);
    for (std::size_t i = 0; i <= m.materials.size(); ++i) {
        if (!material_used[i]) continue;
        const bool is_default = i == m.materials.size();
        const tinygltf::Material fallback;
        const tinygltf::Material& mat = is_default ? fallback : m.materials[i];
        const std::string where = object_name("material", int(i), mat.name);
        const auto& pbr = mat.pbrMetallicRoughness;
        std::array<double, 3> factor{1, 1, 1};
        if (pbr.baseColorFactor.size() >= 3) factor = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2]};
        int image = -1;
        if (!is_default && pbr.baseColorTexture.index >= 0) {
            const int t = pbr.baseColorTexture.index;
            if (std::size_t(t) >= m.textures.size()) {
                error = where + ": texture " + std::to_string(t) + " does not exist";
                return false;
            }
            image = m.textures[std::size_t(t)].source;
            if (image < 0 || std::size_t(image) >= m.images.size()) {
                error = where + ": " + object_name("texture", t, m.textures[std::size_t(t)].name) +
                        " has no image that can be read (PNG and JPEG are read)";
                return false;
            }
        }
        std::int32_t flags = 0;
        if (!is_default && mat.extensions.count("KHR_materials_unlit")) flags |= mdl::TEX_FLAT;
        if (!is_default && mat.extras.IsObject() && truthy(mat.extras.Get("chrome"))) flags |= mdl::TEX_CHROME;
        const Key key{image, factor, flags};
        if (auto found = index_of.find(key); found != index_of.end()) {
            texture_of_material[i] = found->second;
            continue;
        }

        model_writer::Texture tex;
        tex.flags = flags;
        std::vector<std::uint8_t> rgb;
        if (image >= 0) {
            if (!image_rgb(m, image, factor, rgb, error)) return false;
            tex.width = m.images[std::size_t(image)].width;
            tex.height = m.images[std::size_t(image)].height;
        } else {
            tex.width = tex.height = kPlainSize;
            const std::uint8_t c[3] = {srgb_byte(factor[0]), srgb_byte(factor[1]), srgb_byte(factor[2])};
            for (int p = 0; p < kPlainSize * kPlainSize; ++p) rgb.insert(rgb.end(), c, c + 3);
        }
        palettize(rgb, tex.pixels, tex.palette);
        std::string name = mat.name;
        if (name.empty() && image >= 0) name = m.images[std::size_t(image)].name;
        if (name.empty()) name = "texture " + std::to_string(out.textures.size());
        tex.name = cut_name(name, kTextureNameBytes);
        const int index = int(out.textures.size());
        out.textures.push_back(std::move(tex));
        index_of.emplace(key, index);
        texture_of_material[i] = index;
    }
    // A main file without textures sends the loader to a texture file; one
    // plain texture keeps a model that draws nothing in one file.
    if (out.textures.empty()) {
        model_writer::Texture plain;
        plain.name = "plain";
        plain.width = plain.height = kPlainSize;
        plain.pixels.assign(kPlainSize * kPlainSize, 0);
        plain.palette.fill(255);
        out.textures.push_back(std::move(plain));
    }
    return true;
}

}  // namespace gltf_import
