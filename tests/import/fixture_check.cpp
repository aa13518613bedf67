// Imports the files of make_fixtures.mjs's manifest and checks each against
// what three.js showed of it: a refusal gives its line and status 1 and
// writes nothing; anything else passes the viewer's loader, says how many
// vertices had shared weights, is shown by penwick-shot, and at every whole
// frame of every animation has a posed vertex within 1e-4 of the model's
// size of each vertex three.js skinned (shared-weight vertices excepted).
// usage: fixture_check FIXTURE_DIR PENWICK_IMPORT PENWICK_SHOT
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/model_format.h"
#include "tests/import/model_compare.h"

namespace {

// Largest allowed distance as a fraction of the model's size: a model 200 units across may have a
// vertex 0.02 units off.
constexpr double kPoseBound = 1e-4;

// A status of -1 means the command never ran to a normal exit; a real exit status lies in 0 to
// 255, so the two can't be confused.
struct Run {
    int status = -1;
    std::string out;
};

// Runs a command line through the shell, standard error joined to standard output.
Run run(const std::string& command) {
    Run r;
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    // With no pipe there is no output either, so the caller sees status -1 and an empty text.
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose comes after the pipe is read to its end, so that no output is lost and the command
    // can't stall on a full pipe. It gives a wait status, not an exit code, hence the unpacking.
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Single quotes keep the shell from splitting or expanding the text, so a path with spaces stays
// one argument.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Every vertex of every submodel of every body part, posed.
std::vector<Vec3> posed_vertices(ModelInstance& m, int sequence, int frame) {
    // One instance serves every frame of a file, so each call sets the start settings, sequence
    // and frame again before compute_pose fills the bone transforms read below.
    m.apply_start_settings();
    m.select_sequence(sequence);
    m.frame = float(frame);
    m.compute_pose();
    std::vector<Vec3> out;
    const std::uint8_t* base = m.header.data();
    const mdl::ModelHeader h = m.main_header();
    for (int p = 0; p < h.body_part_count(); ++p) {
        const mdl::BodyPartRecord bp{base + h.body_part_offset() + mdl::BodyPartRecord::kSize * std::size_t(p)};
        // Walks the records directly instead of selecting submodels, because a selection would
        // show only one submodel per body part.
        for (int s = 0; s < bp.submodel_count(); ++s) {
            const mdl::SubmodelRecord sm{base + bp.submodel_offset() + mdl::SubmodelRecord::kSize * std::size_t(s)};
            for (int v = 0; v < sm.vertex_count(); ++v) {
                Vec3 local, world;
                // Positions are three packed 32-bit floats: z of vertex 5 lies 5 * 12 + 2 * 4 = 68
                // bytes into the vertex array.
                for (int k = 0; k < 3; ++k) local[k] = mdl::load_f32(base + sm.vertex_offset() + 12 * std::size_t(v) + 4 * std::size_t(k));
                // A byte per vertex names its bone, so a vertex follows exactly one bone, and the
                // position is stored in that bone's space.
                vec_transform(local, m.pose.bone_transform[base[sm.vertex_bone_offset() + v]], world);
                out.push_back(world);
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fixture_check FIXTURE_DIR PENWICK_IMPORT PENWICK_SHOT\n");
        return 2;
    }
    const std::string dir = argv[1], import = argv[2], shot = argv[3];
    std::ifstream in(dir + "/manifest.json");
    // With exceptions off, a missing or malformed manifest parses to a discarded value, which is
    // no array; the check below thus covers both.
    const nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    // An empty manifest is an error too, or a run that checked nothing would pass.
    if (!manifest.is_array() || manifest.empty()) {
        std::fprintf(stderr, "no manifest in %s\n", dir.c_str());
        return 1;
    }
    int failures = 0;
    // Only records the failure. Each caller decides whether the file's later checks still make
    // sense, and leaves with continue where they don't.
    auto fail = [&](const std::string& file, const std::string& why) {
        std::printf("FAIL %s: %s\n", file.c_str(), why.c_str());
        ++failures;
    };
    for (const auto& entry : manifest) {
        const std::string file = entry["file"];
        const std::string out = dir + "/" + file + ".mdl";
        std::string args;
        if (entry.contains("args")) {
            for (const auto& a : entry["args"]) args += " " + quoted(a.get<std::string>());
        }
        // The frame rate is fixed because frame k of a sequence is later held against sample k of
        // the manifest, so both must stand for the same time.
        const Run r = run(quoted(import) + " " + quoted(dir + "/" + file) + " -o " + quoted(out) + " --fps 30" + args);
        // An entry with a status is a refusal: the status must match and the output must contain
        // the given text. None of the checks on a model apply after that.
        if (entry.contains("status")) {
            const std::string says = entry["says"];
            if (r.status != entry["status"].get<int>() || r.out.find(says) == std::string::npos) {
                fail(file, "expected status " + std::to_string(entry["status"].get<int>()) + " and \"" + says + "\", got " +
                               std::to_string(r.status) + ": " + r.out);
            }
            if (std::ifstream(out).good()) fail(file, "a refused import left " + out);
            continue;
        }
        if (r.status != 0) {
            fail(file, "import failed: " + r.out);
            continue;
        }
        const int multi = entry["multi"];
        const std::string counted = std::to_string(multi) + " vertices had weight on more than one joint";
        // The message must appear exactly when shared weights are expected: with multi at 0,
        // finding "0 vertices had weight ..." is itself a failure.
        if ((multi > 0) != (r.out.find(counted) != std::string::npos)) fail(file, "expected \"" + counted + "\" in: " + r.out);
        auto model = importcheck::load(out);
        if (!model) {
            fail(file, "the import does not pass the loader");
            continue;
        }
        // A failed picture doesn't end the file's checks, since the poses below are compared
        // without it.
        if (run(quoted(shot) + " " + quoted(out) + " -o " + quoted(out + ".png")).status != 0) fail(file, "penwick-shot failed");

        const auto& clips = entry["frames"];
        // Clips and sequences are paired by index, so with unequal counts the comparison would
        // pair the wrong ones.
        if (int(clips.size()) != model->sequence_total()) {
            fail(file, std::to_string(clips.size()) + " animations, " + std::to_string(model->sequence_total()) + " sequences");
            continue;
        }
        // The model's size from three.js's first frame: glTF's axes to the model's.
        std::vector<double> first = clips[0][0];
        // The box starts inside out, so the first point sets both its ends.
        double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (std::size_t i = 0; i + 2 < first.size(); i += 3) {
            // A three.js point (1, 2, 3) becomes (3, 1, 2): its z is the model's x, its x the
            // model's y and its y the model's z.
            const double p[3] = {first[i + 2], first[i], first[i + 1]};
            for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
        }
        // The size is the diagonal of the box, which turns distances into fractions that hold for
        // small and large models alike.
        const double size = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                      (hi[2] - lo[2]) * (hi[2] - lo[2]));
        double worst = 0;
        int compared = 0;
        for (std::size_t s = 0; s < clips.size(); ++s) {
            const int frames = model->sequence_record(int(s)).frame_count();
            if (int(clips[s].size()) != frames) {
                fail(file, "sequence " + std::to_string(s) + ": " + std::to_string(frames) + " frames, three.js sampled " +
                               std::to_string(clips[s].size()));
                continue;
            }
            for (int k = 0; k < frames; ++k) {
                const std::vector<Vec3> posed = posed_vertices(*model, int(s), k);
                const std::vector<double> points = clips[s][std::size_t(k)];
                for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
                    const double p[3] = {points[i + 2], points[i], points[i + 1]};
                    // Takes the nearest posed vertex instead of one with the same index, so the
                    // import may store vertices in another order or number. With no posed vertex
                    // the distance stays infinite and fails the bound.
                    double best = INFINITY;
                    for (const Vec3& v : posed) {
                        const double d = std::sqrt((v[0] - p[0]) * (v[0] - p[0]) + (v[1] - p[1]) * (v[1] - p[1]) +
                                                   (v[2] - p[2]) * (v[2] - p[2]));
                        best = std::fmin(best, d);
                    }
                    worst = std::fmax(worst, best / size);
                    ++compared;
                }
            }
        }
        std::printf("%s: %d vertex positions compared, the farthest %.3g of the model's size from three.js's, %d vertices with "
                    "shared weights\n",
                    file.c_str(), compared, worst, multi);
        // Nothing compared counts as a failure, as when every sequence was skipped for its frame
        // count; worst would still be 0 then and look like a perfect match.
        if (compared == 0 || !(worst <= kPoseBound)) fail(file, "posed vertices are not within 1e-4 of the model's size");
    }
    return failures == 0 ? 0 : 1;
}
