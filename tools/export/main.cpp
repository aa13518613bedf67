// penwick-export: a model, with its skeleton, skin, textures and animations,
// as one binary glTF 2.0 file.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/model_rules.h"
#include "tools/common/cli_numbers.h"
#include "tools/common/output_file.h"
#include "tools/common/viewer_setup.h"
#include "tools/export/export_model.h"

namespace {

// Turns a command line into one .glb file in a fixed order. Options are parsed first, then the
// model is loaded, and only then are the chosen sequences and body checked against it. The
// skeleton, meshes, textures and animations are gathered into one ExportModel, which the later
// steps read back. That record is checked for non-finite values, laid out in memory and handed to
// the file writer last, so a failure in an earlier step returns its exit status before the output
// path is touched.
void usage(std::FILE* out) {
    std::fputs(
        "usage: penwick-export MODEL.mdl -o OUT.glb [--body B] [--sequence N|NAME]...\n"
        "                      [--scale S] [--sampler linear|nearest]\n"
        "Writes MODEL.mdl as one binary glTF 2.0 file: its skeleton, the submodels of\n"
        "one body skinned to it, its textures, and one animation per sequence, posed as\n"
        "the viewer poses them from its start settings.\n"
        "  -o OUT.glb            the file to write (required)\n"
        "  --body B              body number, 0 .. bodies-1 (default 0)\n"
        "  --sequence N|NAME     a sequence to export, by index (a whole number) or by\n"
        "                        name; may be given several times (default: every\n"
        "                        sequence)\n"
        "  --scale S             glTF units (metres) per model unit, a positive number\n"
        "                        (default 1)\n"
        "  --sampler linear|nearest\n"
        "                        how readers filter the textures (default linear, as\n"
        "                        the viewer draws them; nearest keeps pixel art sharp)\n"
        "  --help                show this text\n"
        "Exit status: 0 written, 1 the model could not be loaded (the viewer's message),\n"
        "2 bad options, 3 the output could not be written (or would not be glTF: over\n"
        "4 GiB, or a value that is not a finite number).\n",
        out);
}

int bad_option(const std::string& why) { return tools::refuse_option("penwick-export", why); }

}  // namespace

int main(int argc, char** argv) {
    std::string path, out_path;
    std::vector<std::string> sequence_keys;
    int body = 0;
    double scale = 1;
    gltf_export::Sampling sampling = gltf_export::Sampling::linear;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Tells only that another argument follows, not that it is a value: "-o --help" takes
        // "--help" as the file name. A branch that uses the value also steps i past it.
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-o") {
            if (!has_value) return bad_option("-o needs a file name");
            out_path = argv[++i];
        } else if (a == "--sequence") {
            if (!has_value) return bad_option("--sequence needs an index or a name");
            sequence_keys.push_back(argv[++i]);
        } else if (a == "--body") {
            // has_value is tested first because argv[argc] is null. The upper limit has to wait
            // until the model is loaded.
            if (!has_value || !tools::parse_int(argv[i + 1], body) || body < 0) {
                return bad_option("--body needs a whole number of at least 0");
            }
            ++i;
        } else if (a == "--scale") {
            // Written as !(scale > 0) so that NaN is refused too; scale <= 0 would let it through.
            if (!has_value || !tools::parse_real(argv[i + 1], scale) || !(scale > 0)) {
                return bad_option("--scale needs a positive number");
            }
            ++i;
        } else if (a == "--sampler") {
            const std::string v = has_value ? argv[i + 1] : "";
            if (v != "linear" && v != "nearest") return bad_option("--sampler needs linear or nearest");
            sampling = v == "nearest" ? gltf_export::Sampling::nearest : gltf_export::Sampling::linear;
            ++i;
        } else if (const std::string why = tools::take_model_path(a, path); !why.empty()) {
            return bad_option(why);
        }
    }
    if (path.empty()) return bad_option("no model file given");
    if (out_path.empty()) return bad_option("no output given (-o OUT.glb)");

    // Large (the group buffers and the pose state): on the heap, owned here.
    const auto owned_model = std::make_unique<ModelInstance>();
    ModelInstance& model = *owned_model;
    // Nothing is uploaded: the images come from the file's own pixels.
    if (!tools::load_like_viewer(model, path, nullptr)) return tools::kExitBadFile;
    model.apply_start_settings();

    std::vector<int> sequences;
    // The list sets the order of the animations in the file. In a model with three sequences, no
    // option gives 0, 1, 2, while "--sequence 2 --sequence 0" gives 2, 0.
    if (sequence_keys.empty()) {
        for (int s = 0; s < model.sequence_total(); ++s) sequences.push_back(s);
    }
    for (const std::string& key : sequence_keys) {
        const int s = tools::find_sequence(model, key);
        if (s < 0) {
            return bad_option("--sequence: no sequence '" + key + "' (the model has " +
                              std::to_string(model.sequence_total()) + ")");
        }
        // A sequence named twice is exported once, where it was first named.
        if (std::find(sequences.begin(), sequences.end(), s) == sequences.end()) sequences.push_back(s);
    }
    const std::int64_t bodies = mdl::body_count(model.header.data());
    // Body 0 is exempt, so the default passes whatever the count is. With 4 bodies, 3 passes and 4
    // is refused.
    if (body != 0 && body >= bodies) {
        return bad_option("--body: " + std::to_string(body) + " is not below the model's " + std::to_string(bodies) +
                          " bodies");
    }

    gltf_export::ExportModel out;
    out.name = gltf_export::model_name(path);
    // Set before the export calls, which bake out.scale into bone translations and vertex
    // positions; set later, the data would keep the default of 1.
    out.scale = scale;
    out.sampling = sampling;
    // Must come before export_meshes, which rebuilds the rest matrices from out.bones and indexes
    // them by each vertex's bone.
    gltf_export::export_skeleton(model, out);
    gltf_export::export_meshes(model, body, out);
    std::string error;
    if (!gltf_export::export_textures(model, out, error)) {
        std::fprintf(stderr, "penwick-export: %s\n", error.c_str());
        return tools::kExitNoOutput;
    }
    // Measured after the meshes are in place, or the bone origins would be used instead. The scale
    // is divided out: a diagonal of 50 at scale 0.5 gives 100.
    const double size = gltf_export::model_size(out);
    for (int s : sequences) out.animations.push_back(gltf_export::export_animation(model, s, size, scale));

    // Runs once every part is filled and before layout, because the JSON writer would turn a
    // non-finite number into null.
    if (const std::string part = gltf_export::non_finite_part(out); !part.empty()) {
        std::fprintf(stderr, "penwick-export: %s is not a finite number, which glTF cannot hold\n", part.c_str());
        return tools::kExitNoOutput;
    }
    const std::vector<std::uint8_t> glb = gltf_export::glb_bytes(out);
    // Empty can only mean failure here, since a finished file holds at least its 12-byte header
    // and a JSON chunk.
    if (glb.empty()) {
        std::fprintf(stderr, "penwick-export: the export would pass binary glTF's limit of 4 GiB\n");
        return tools::kExitNoOutput;
    }
    if (!tools::write_file_whole(out_path, glb, error)) {
        std::fprintf(stderr, "penwick-export: %s\n", error.c_str());
        return tools::kExitNoOutput;
    }
    return 0;
}
