// penwick-import: a glTF 2.0 scene (.glb or .gltf) as a model file.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/cli_numbers.h"
#include "tools/import/import_gltf.h"

namespace {

// The help text promises this number to scripts, so the two must change together.
constexpr int kExitUnwritable = 3;
// Decoded frames further than this from the glTF pose, over the model's
// size, are reported.
constexpr double kPoseBound = 1e-4;

// Takes the stream as a parameter; --help sends the text to standard output.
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

// Serves both the command line and a scene number that import_gltf refuses, so the two end with
// the same status.
int bad_option(const std::string& why) { return tools::refuse_option("penwick-import", why); }

// Reports a file that cannot be imported. It returns the status instead of exiting, so main can
// pass it on.
int refuse(const std::string& why) {
    std::fprintf(stderr, "penwick-import: %s\n", why.c_str());
    return tools::kExitBadFile;
}

}  // namespace

// Reads every argument before checking for the required names, so options and the input may come
// in any order. The import then runs completely before write_files is called, and a refused glTF
// file leaves the output path alone.
int main(int argc, char** argv) {
    std::string in, out;
    double fps = 30, scale = 1;
    int scene = -1;
    bool texture_file = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Tested before argv[i + 1] is read; the options that take a value then step `i` over it,
        // so it is not taken for an option or an input name.
        const bool has_value = i + 1 < argc;
        // Acts as soon as it is reached; a bad option earlier on the line is refused first.
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-o") {
            if (!has_value) return bad_option("-o needs a file name");
            out = argv[++i];
        } else if (a == "--fps") {
            // The parser stores straight into `fps`, so the range tests must follow it in this
            // condition. !(fps > 0) also turns away NaN.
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
            // Negative numbers are refused here, which keeps -1 free to mean that no scene was
            // asked for.
            if (!has_value || !tools::parse_int(argv[i + 1], scene) || scene < 0) {
                return bad_option("--scene needs a whole number of at least 0");
            }
            ++i;
        } else if (a == "--texture-file") {
            texture_file = true;
        } else if (!a.empty() && a[0] == '-') {
            // Comes after the known options, so what still starts with a dash is an error and not
            // an input name. The word after -o is exempt, as it was consumed above.
            return bad_option("unknown option " + a);
        } else if (in.empty()) {
            in = a;
        } else {
            return bad_option("more than one glTF file given (" + in + ", " + a + ")");
        }
    }
    if (in.empty()) return bad_option("no glTF file given");
    if (out.empty()) return bad_option("no output given (-o OUT.mdl)");
    // Four is the length of ".mdl", before which the companion's name gains its T. Only the length
    // is tested here, not the ending.
    if (texture_file && out.size() < 4) return bad_option("-o: the name is too short for a companion texture file");

    gltf_import::Settings settings;
    settings.fps = fps;
    settings.scale = scale;
    settings.scene = scene;
    settings.texture_file = texture_file;
    model_writer::Files files;
    gltf_import::Report report;
    std::string error;
    // A scene out of range shows up only once the file is open, yet it is still an option error
    // and gets that status.
    switch (gltf_import::import_gltf(in, settings, files, report, error)) {
        case gltf_import::Failure::bad_option: return bad_option(error);
        case gltf_import::Failure::bad_file: return refuse(error);
        case gltf_import::Failure::none: break;
    }
    const model_writer::Model& model = report.model;
    // The main file and its texture file, both whole or neither.
    if (!model_writer::write_files(files, out, error)) {
        std::fprintf(stderr, "penwick-import: %s\n", error.c_str());
        // An output failure has its own status, so a caller can tell it from a glTF file that was
        // refused.
        return kExitUnwritable;
    }

    std::size_t submodels = 0;
    // A part may hold several alternatives, so they are summed: parts with 2 and 1 print as 2 body
    // parts (3 submodels).
    for (const auto& part : model.body_parts) submodels += part.submodels.size();
    std::printf("penwick-import: %s: %zu bones, %zu body parts (%zu submodels), %zu textures, %zu sequences\n",
                out.c_str(), model.bones.size(), model.body_parts.size(), submodels, model.textures.size(),
                model.sequences.size());
    // This note and the next report a loss of detail, not a failure; the files are already written
    // and the status stays 0.
    if (report.multi_weight > 0) {
        std::printf("penwick-import: %zu vertices had weight on more than one joint; each now follows its joint of "
                    "largest weight alone\n",
                    report.multi_weight);
    }
    // The bound is relative: on a model 100 units across, 1e-4 allows a deviation of 0.01 units.
    if (report.worst > kPoseBound) {
        std::printf("penwick-import: a decoded frame lies %.3g of the model's size from the glTF pose (the format's "
                    "16-bit channels cannot follow it closer)\n",
                    report.worst);
    }
    return 0;
}
