// Import time of a large glTF (100,000 triangles, 100 bones, 10 sequences),
// against penwick-export of the imported model in the same run, and where
// the import's time goes.
//
// The glTF is penwick-export's file of a model the writer builds: 50 body
// parts of 2,000 triangles (a 26 x 41 grid each, every vertex on one of 100
// bones in a branching tree), 10 sequences of 30 frames that turn every
// bone, two textures. Both programs run as child processes, five times
// each; the medians are printed, then the import's stages (in-process).
// usage: bench_import [WORK_DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/import/import_gltf.h"
#include "tools/model_writer/model_writer.h"

namespace {

// Each part has 40 x 25 grid cells of two triangles, so 2,000, and 50 parts give the 100,000.
// kBones has to stay within 256, because bone indices are stored as std::uint8_t below.
constexpr int kBones = 100, kParts = 50, kColumns = 26, kRows = 41, kSequences = 10, kFrames = 30, kRuns = 5;

// Built from index arithmetic alone, with no random source, so runs measure the same model.
model_writer::Model large_model() {
    model_writer::Model m;
    for (int b = 0; b < kBones; ++b) {
        model_writer::Bone bone;
        bone.name = "bone" + std::to_string(b);
        // Bones 1 to 3 hang from bone 0 and bones 4 to 6 from bone 1; a parent's index is lower
        // than its child's, so parents come first in the list.
        bone.parent = b == 0 ? -1 : (b - 1) / 3;  // a tree three wide
        bone.base = {b == 0 ? 0.0f : 4.0f, 0, 0, 0, 0, 0.3f * float(b % 5)};
        bone.scale = {1, 1, 1, 0.0001f, 0.0001f, 0.0001f};
        m.bones.push_back(bone);
    }
    for (int s = 0; s < kSequences; ++s) {
        model_writer::Sequence seq;
        seq.name = "seq" + std::to_string(s);
        seq.fps = 15;
        seq.frame_count = kFrames;
        model_writer::Animation anim;
        anim.bones.resize(kBones);
        for (int b = 0; b < kBones; ++b) {
            // Only channels 3 to 5 get curves; 0 to 2 keep their default.
            for (int c = 3; c < 6; ++c) {
                std::vector<std::int16_t> values;
                for (int k = 0; k < kFrames; ++k) {
                    // The amplitude of 3000 fits std::int16_t, and the phase b + c + s gives
                    // neighbouring bones, channels and sequences different curves.
                    values.push_back(std::int16_t(3000 * std::sin(0.2 * k + b + c + s)));
                }
                anim.bones[std::size_t(b)][std::size_t(c)] = model_writer::compress(values);
            }
        }
        seq.anims.push_back(anim);
        m.sequences.push_back(seq);
    }
    for (int t = 0; t < 2; ++t) {
        model_writer::Texture tex;
        tex.name = "texture" + std::to_string(t);
        tex.width = tex.height = 64;
        for (int p = 0; p < 64 * 64; ++p) tex.pixels.push_back(std::uint8_t((p / 8 + t * 7) % 200));
        for (int i = 0; i < 768; ++i) tex.palette[std::size_t(i)] = std::uint8_t(i * 7 % 256);
        m.textures.push_back(tex);
    }
    for (int p = 0; p < kParts; ++p) {
        model_writer::Submodel sm;
        sm.name = "grid";
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                sm.vertices.push_back({float(c) * 0.5f, float(r) * 0.5f, float(p)});
                // Four rows share a bone, so a part uses 11 consecutive ones: part 2 has bones 14
                // to 24. The modulo wraps the later parts round to bone 0.
                sm.vertex_bones.push_back(std::uint8_t((p * 7 + r / 4) % kBones));
                sm.normals.push_back({0, 0, 1});
                // Normals are pushed in step with vertices, on the same bone, so one index serves
                // for both in the commands below.
                sm.normal_bones.push_back(sm.vertex_bones.back());
            }
        }
        model_writer::Mesh mesh;
        mesh.skin_ref = p % 2;
        mesh.normal_count = int(sm.normals.size());
        for (int r = 0; r + 1 < kRows; ++r) {
            // One strip per pair of adjacent rows: 52 vertices make 50 triangles, and 40 strips
            // make the part's 2,000.
            mesh.commands.push_back(std::int16_t(2 * kColumns));
            for (int c = 0; c < kColumns; ++c) {
                for (int k = 0; k < 2; ++k) {
                    // Alternates between row r and the row after it: at r = 2, c = 3 it gives 55,
                    // then 81.
                    const int v = (r + k) * kColumns + c;
                    model_writer::push_vertex(mesh.commands, v, v, c * 2, (r + k) * 2);
                }
            }
        }
        // A zero count ends the command list.
        mesh.commands.push_back(0);
        sm.meshes.push_back(mesh);
        model_writer::BodyPart part;
        part.name = "part" + std::to_string(p);
        part.submodels.push_back(sm);
        m.body_parts.push_back(part);
    }
    return m;
}

// Wall time of one child process, from before the fork until it has been reaped, so program start
// and exit are included. argv[0] must be a path, as execv does not search PATH.
double seconds_of(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The child's stdout is discarded to keep the report readable; its stderr still shows.
        std::freopen("/dev/null", "w", stdout);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal, a non-zero exit or the 127 of a failed execv ends the whole benchmark, so no
    // failed run enters the medians.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_import: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; of five values
// it returns the third.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The directory has to exist already. The files have fixed names and stay there afterwards.
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string model = dir + "/bench_import.mdl", glb = dir + "/bench_import.glb";
    const std::string back = dir + "/bench_import_back.mdl", again = dir + "/bench_import_back.glb";
    std::string error;
    if (!model_writer::write_files(model_writer::build(large_model()), model, error)) {
        std::fprintf(stderr, "bench_import: %s\n", error.c_str());
        return 1;
    }
    // Not timed: it only produces the glTF that the imports read.
    seconds_of({PENWICK_EXPORT_EXE, model, "-o", glb});
    std::vector<double> import_times, export_times;
    // Import and export alternate, so a slow spell of the machine tends to touch both. The order
    // within a round matters, since the export reads the model the import has just written.
    for (int i = 0; i < kRuns; ++i) {
        import_times.push_back(seconds_of({PENWICK_IMPORT_EXE, glb, "-o", back}));
        export_times.push_back(seconds_of({PENWICK_EXPORT_EXE, back, "-o", again}));
    }
    const double im = median(import_times), ex = median(export_times);
    // A ratio above 1 means that the import takes longer than the export.
    std::printf("import of %d triangles, %d bones, %d sequences of %d frames: %.1f ms; export of the result: %.1f ms; "
                "ratio %.2f\n",
                kParts * (kRows - 1) * (kColumns - 1) * 2, kBones, kSequences, kFrames, im * 1e3, ex * 1e3, im / ex);

    // Where the import's time goes, in-process (the median run of five).
    std::vector<gltf_import::Report> reports(kRuns);
    for (auto& r : reports) {
        model_writer::Files files;
        if (gltf_import::import_gltf(glb, {}, files, r, error) != gltf_import::Failure::none) {
            std::fprintf(stderr, "bench_import: %s\n", error.c_str());
            return 1;
        }
    }
    // The labels must follow the order of Report::seconds, which is read by the same index.
    const char* stages[6] = {"reading the glTF", "skeleton", "textures", "meshes and strips", "sequences", "layout"};
    for (int s = 0; s < 6; ++s) {
        std::vector<double> t;
        // The median is taken per stage, so the six figures may come from different runs and need
        // not add up to the total of any one.
        for (const auto& r : reports) t.push_back(r.seconds[s]);
        std::printf("  %-18s %7.1f ms\n", stages[s], median(t) * 1e3);
    }
    return 0;
}
