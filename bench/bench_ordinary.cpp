// Loading ordinary files, where the worst-case machinery of validation must
// cost next to nothing: the sample, and a model at the capacities (128
// bones, four-way blends over every channel, four parts of 2048 vertices
// and normals drawn by strips and fans of every length up to about 300). Each
// is loaded from memory (read, validation, no texture upload) 101 times,
// and the median is reported next to a baseline taken in the same rounds:
// one pass that reads every byte of the same files (a sum), the least any
// check of them could do. The ratio is the figure to follow.
//
//   bench_ordinary [--rounds N] [--keep DIR]
// --keep also writes the two models into DIR, for profiling.
#include "bench/bench_clock.h"
#include "bench/bench_files.h"
#include "bench/blend_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace {

// The capacity model. Strip lengths cycle through short and long ones (a
// long strip is one of more than 64 vertex groups), as a modelling tool's
// stripifier leaves them.
model_writer::Model capacity_model() {
    model_writer::Model m;
    for (int i = 0; i < bench::kBones; ++i) {
        model_writer::Bone b;
        b.name = std::string("b").append(std::to_string(i));
        b.parent = i == 0 ? -1 : (i - 1) / 2;
        b.scale = {0.01f, 0.01f, 0.01f, 0.001f, 0.001f, 0.001f};
        m.bones.push_back(b);
    }
    for (int s = 0; s < 4; ++s) {
        m.sequences.push_back(bench::blended_sequence(std::string("blend").append(std::to_string(s)), bench::curve_streams(s)));
    }
    m.textures.push_back({"skin", 0, 64, 64, std::vector<std::uint8_t>(64 * 64, 1), {}});
    constexpr int kCount = mdl::kMaxSubmodelVertices;
    constexpr int kLengths[] = {3, 12, 40, 7, 96, 18, 300, 5, 64, 130};
    for (int p = 0; p < 4; ++p) {
        model_writer::Submodel sm;
        sm.name = std::string("part").append(std::to_string(p));
        for (int v = 0; v < kCount; ++v) {
            sm.vertices.push_back({float(v % 64), float(v / 64), float(p)});
            sm.vertex_bones.push_back(std::uint8_t((v * 37 + p) % bench::kBones));
            sm.normals.push_back({0, 0, 1});
            sm.normal_bones.push_back(std::uint8_t((v * 37 + p) % bench::kBones));
        }
        sm.meshes.resize(4);
        for (int k = 0; k < 4; ++k) {
            model_writer::Mesh& mesh = sm.meshes[std::size_t(k)];
            mesh.normal_count = kCount / 4;
            // Every vertex of the mesh's quarter about twice, in strips and
            // fans of the lengths above.
            const int first = k * kCount / 4, span = kCount / 4;
            int at = 0;
            for (int strip = 0; at < 2 * span; ++strip) {
                const int n = kLengths[std::size_t(strip) % std::size(kLengths)];
                mesh.commands.push_back(std::int16_t(strip % 3 == 2 ? -n : n));
                for (int g = 0; g < n; ++g, ++at) {
                    const int v = first + (at * 7) % span;
                    model_writer::push_vertex(mesh.commands, v, v, (v * 3) % 64, (v * 5) % 64);
                }
            }
            mesh.commands.push_back(0);
        }
        m.body_parts.push_back(model_writer::BodyPart{sm.name, 1, {sm}});
    }
    return m;
}

// The files of a model by the names the loader asks for.
using FileMap = std::map<std::string, std::vector<std::uint8_t>>;

FileMap file_map(const model_writer::Files& f, const std::string& path) {
    FileMap files{{path, f.main}};
    if (!f.textures.empty()) files[mdl::texture_file_name(path)] = f.textures;
    for (std::size_t g = 1; g < f.groups.size(); ++g) files[mdl::group_file_name(path, int(g))] = f.groups[g];
    return files;
}

bool memory_read(void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
    short_read = false;
    const FileMap& files = *static_cast<const FileMap*>(user);
    const auto it = files.find(path);
    if (it == files.end()) return false;
    out = mdl::make_file_buffer(it->second.data(), it->second.size());
    return true;
}

struct Case {
    const char* name;
    model_writer::Files files;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 101;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_ordinary [--rounds N] [--keep DIR]\n");
            return 2;
        }
    }
    const Case cases[] = {
        {"sample", model_writer::build(sample::sample_model())},
        {"capacity", model_writer::build(capacity_model())},
    };
    std::printf("%-10s %10s %12s %12s %8s\n", "model", "bytes", "load_us", "bytes_us", "ratio");
    for (const Case& c : cases) {
        const std::string path = std::string(c.name) + ".mdl";
        if (!keep.empty()) model_writer::write(c.files, keep + "/" + path);
        FileMap files = file_map(c.files, path);
        double bytes = 0;
        for (const auto& [name, data] : files) bytes += double(data.size());
        std::vector<double> load_us, pass_us;
        volatile std::uint64_t sink = 0;
        for (int r = 0; r < rounds; ++r) {
            double t0 = thread_seconds();
            mdl::ModelFiles loaded;
            const mdl::LoadError e = mdl::load_model_files(path, mdl::FileReader(memory_read, &files), nullptr, loaded);
            double t1 = thread_seconds();
            if (e) {
                std::fprintf(stderr, "bench_ordinary: %s", e.message().c_str());
                return 1;
            }
            load_us.push_back((t1 - t0) * 1e6);
            t0 = thread_seconds();
            std::uint64_t sum = 0;
            for (const auto& [name, data] : files) {
                for (const std::uint8_t b : data) sum += b;
            }
            sink = sink + sum;
            t1 = thread_seconds();
            pass_us.push_back((t1 - t0) * 1e6);
        }
        const double load = median(load_us), pass = median(pass_us);
        std::printf("%-10s %10.0f %12.1f %12.1f %8.2f\n", c.name, bytes, load, pass, pass > 0 ? load / pass : 0.0);
    }
    return 0;
}
