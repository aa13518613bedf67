// penwick-info: prints what a model holds, and optionally its bone pose.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tools/common/cli_numbers.h"
#include "tools/common/viewer_setup.h"
#include "tools/info/model_report.h"
#include "tools/info/report_print.h"

namespace {

// Reads the options, loads the model the way the viewer does, and gathers the pose and the model's
// contents into two report values before printing either. An unknown sequence is therefore refused
// with nothing yet on stdout. The pose is taken only on request, and its sequence is looked up
// after loading because a name means nothing until the model is there.
void usage(std::FILE* out) {
    std::fputs(
        "usage: penwick-info MODEL.mdl [--json] [--pose SEQUENCE FRAME]\n"
        "Prints the files read, bones, controllers, sequences, body parts, textures\n"
        "and skins of MODEL.mdl and its companion files.\n"
        "  --json                 print one JSON object instead of text\n"
        "  --pose SEQUENCE FRAME  also print the bone transforms (model space, three\n"
        "                         rows of four) of SEQUENCE (an index or a name) at\n"
        "                         FRAME, after the viewer's start settings; FRAME wraps\n"
        "                         into 0 .. frames-1 as playback does\n"
        "  --help                 show this text\n"
        "Exit status: 0 done, 1 the model could not be loaded (the viewer's message),\n"
        "2 bad options.\n",
        out);
}

int bad_option(const std::string& why) { return tools::refuse_option("penwick-info", why); }

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    bool json = false, want_pose = false;
    std::string pose_sequence;
    double pose_frame = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--pose") {
            // Both values must be present before either is read, as the lines below use argv[i +
            // 1] and argv[i + 2].
            if (i + 2 >= argc) return bad_option("--pose needs a sequence and a frame");
            pose_sequence = argv[i + 1];
            // Only a negative or unreadable frame is refused here. One past the end is accepted,
            // since pose_at brings it into the sequence's range.
            if (!tools::parse_real(argv[i + 2], pose_frame) || pose_frame < 0) {
                return bad_option(std::string("--pose: frame '") + argv[i + 2] + "' is not a number of at least 0");
            }
            want_pose = true;
            // Skips the two values; the loop's own step then moves past the last of them.
            i += 2;
        } else if (const std::string why = tools::take_model_path(a, path); !why.empty()) {
            return bad_option(why);
        }
    }
    if (path.empty()) return bad_option("no model file given");

    const auto owned_model = std::make_unique<ModelInstance>();  // large: on the heap
    ModelInstance& model = *owned_model;
    if (!tools::load_like_viewer(model, path, nullptr)) return tools::kExitBadFile;

    info::PoseReport pose;
    if (want_pose) {
        int sequence = tools::find_sequence(model, pose_sequence);
        if (sequence < 0) {
            return bad_option("--pose: no sequence '" + pose_sequence + "' (the model has " +
                              std::to_string(model.sequence_total()) + ")");
        }
        // pose_at changes the model's settings, sequence and frame, but the report holds its own
        // list of transforms, so describe_model can follow.
        pose = info::pose_at(model, sequence, pose_frame);
    }
    info::ModelReport report = info::describe_model(model, path);
    if (json) {
        // A null pose tells the printer that none was asked for, as distinct from a pose with no
        // bones.
        info::print_json(stdout, report, want_pose ? &pose : nullptr);
    } else {
        info::print_text(stdout, report, want_pose ? &pose : nullptr);
    }
    return 0;
}
