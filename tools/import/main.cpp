// penwick-import: a glTF 2.0 scene (.glb or .gltf) as a model file.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/cli_numbers.h"
#include "tools/import/import_model.h"

namespace {

constexpr int kExitUnwritable = 3;
// Decoded frames further than this from the glTF pose, over the model's
// size, are reported.
constexpr double kPoseBound = 1e-4;

void usage(std::FILE* out) {
    std::fputs(
        "usage: penwick-import IN.glb|IN.gltf -o OUT.mdl [--fps N] [--scale S] [--scene K]\n"
        "                      [--texture-file]\n"
        "Writes a glTF 2.0 scene as a model: its skin's joints as bones, its meshes as\n"
        "body parts (nodes named PART/SUBMODEL as alternatives of one part), its base\n"
        "colour images as palette textures and its animations as sequences.\n"
        "  -o OUT.mdl        the file to write (required)\n"
        "  --fps N           frames per second of animations that do not carry their\n"
        "                    own (default 30)\n"
        "  --scale S         the glTF file is S times larger than the model: lengths\n"
        "                    are divided by S (default 1), after undoing the scale a\n"
        "                    penwick-export file records\n"
        "  --scene K         the scene to read (default the file's own scene)\n"
        "  --texture-file    textures into the companion texture file (OUTT.mdl)\n"
        "  --help            show this text\n"
        "Exit status: 0 written, 1 the glTF file cannot be read or holds what the\n"
        "format cannot (the line names the glTF object), 2 bad options, 3 the output\n"
        "could not be written (nothing is left half written).\n",
        out);
}

int bad_option(const std::string& why) { return tools::refuse_option("penwick-import", why); }

int refuse(const std::string& why) {
    std::fprintf(stderr, "penwick-import: %s\n", why.c_str());
    return tools::kExitBadFile;
}

// The scale a penwick-export file records in its asset extras; 1 when the
// file carries no such record.
double recorded_scale(const tinygltf::Model& m) {
    const tinygltf::Value& extras = m.asset.extras;
    if (!extras.IsObject()) return 1;
    for (const tinygltf::Value* v : {&extras.Get("scale"), &extras.Get("penwick").Get("scale")}) {
        if (v->IsNumber()) {
            const double s = v->GetNumberAsDouble();
            if (s > 0 && std::isfinite(s)) return s;
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out;
    double fps = 30, scale = 1;
    int scene = -1;
    bool texture_file = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-o") {
            if (!has_value) return bad_option("-o needs a file name");
            out = argv[++i];
        } else if (a == "--fps") {
            if (!has_value || !tools::parse_real(argv[i + 1], fps) || !(fps > 0) || fps > 1e6) {
                return bad_option("--fps needs a number above 0");
            }
            ++i;
        } else if (a == "--scale") {
            if (!has_value || !tools::parse_real(argv[i + 1], scale) || !(scale > 0)) {
                return bad_option("--scale needs a finite number above 0");
            }
            ++i;
        } else if (a == "--scene") {
            if (!has_value || !tools::parse_int(argv[i + 1], scene) || scene < 0) {
                return bad_option("--scene needs a whole number of at least 0");
            }
            ++i;
        } else if (a == "--texture-file") {
            texture_file = true;
        } else if (!a.empty() && a[0] == '-') {
            return bad_option("unknown option " + a);
        } else if (in.empty()) {
            in = a;
        } else {
            return bad_option("more than one glTF file given (" + in + ", " + a + ")");
        }
    }
    if (in.empty()) return bad_option("no glTF file given");
    if (out.empty()) return bad_option("no output given (-o OUT.mdl)");
    if (texture_file && out.size() < 4) return bad_option("-o: the name is too short for a companion texture file");

    tinygltf::Model gltf;
    std::string error;
    if (!gltf_import::load_gltf(in, gltf, error)) return refuse(error);
    gltf_import::SceneGraph graph;
    if (scene >= 0 && std::size_t(scene) >= gltf.scenes.size()) {
        return bad_option("--scene " + std::to_string(scene) + ": the file has " + std::to_string(gltf.scenes.size()) +
                          " scenes");
    }
    if (!gltf_import::read_scene(gltf, scene, graph, error)) return refuse(error);
    std::vector<gltf_import::Clip> clips;
    if (!gltf_import::read_clips(gltf, graph, clips, error)) return refuse(error);

    const double divisor = recorded_scale(gltf) * scale;
    gltf_import::Rig rig;
    if (!gltf_import::build_rig(gltf, graph, clips, divisor, rig, error)) return refuse(error);
    model_writer::Model model;
    model.separate_textures = texture_file;
    std::vector<int> texture_of_material;
    if (!gltf_import::build_textures(gltf, gltf_import::materials_used(gltf, graph), model, texture_of_material, error)) {
        return refuse(error);
    }
    gltf_import::GeometryReport geometry;
    if (!gltf_import::build_geometry(gltf, graph, rig, texture_of_material, model, geometry, error)) return refuse(error);
    double worst = 0;
    if (!gltf_import::build_sequences(gltf, graph, clips, rig, fps, geometry.size, model, worst, error)) {
        return refuse(error);
    }

    model_writer::Files files;
    if (!model_writer::build(model, files, error)) return refuse(error);
    // Every offset the format holds is a 32-bit signed number.
    if (files.main.size() > 0x7FFFFFFF || files.textures.size() > 0x7FFFFFFF) {
        return refuse("the model would pass the format's 2 GiB offsets");
    }
    // The main file and its texture file, both whole or neither.
    if (!model_writer::write_files(files, out, error)) {
        std::fprintf(stderr, "penwick-import: %s\n", error.c_str());
        return kExitUnwritable;
    }

    std::size_t submodels = 0;
    for (const auto& part : model.body_parts) submodels += part.submodels.size();
    std::printf("penwick-import: %s: %zu bones, %zu body parts (%zu submodels), %zu textures, %zu sequences\n",
                out.c_str(), model.bones.size(), model.body_parts.size(), submodels, model.textures.size(),
                model.sequences.size());
    if (geometry.multi_weight > 0) {
        std::printf("penwick-import: %zu vertices had weight on more than one joint; each now follows its joint of "
                    "largest weight alone\n",
                    geometry.multi_weight);
    }
    if (worst > kPoseBound) {
        std::printf("penwick-import: a decoded frame lies %.3g of the model's size from the glTF pose (the format's "
                    "16-bit channels cannot follow it closer)\n",
                    worst);
    }
    return 0;
}
