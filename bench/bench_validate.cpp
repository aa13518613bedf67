// Validation on the worst overlapping layouts: files whose records share
// and overlap arrays so that a check that walks each array, or each stream,
// from every record that names it would take work of the size squared. For
// each family, files of about 1, 10 and 100 MB are written with the model
// writer; each is loaded (read plus validation, no texture upload) in rounds
// on this thread's CPU clock. Reported: ms per MB of each file, the slope of
// the least-squares line of ms over MB, and the ratio of the largest file's
// ms/MB to the smallest's (1 for linear work).
//
// Families:
//   submodels  P parts over one submodel array, each starting one record
//              further; every submodel's mesh array starts one mesh further
//              (as the quadratic case of the validation test, at scale)
//   lengths    the same sharing with arrays of different lengths: nested and
//              crossing submodel arrays per part, mesh arrays per submodel
//   suffixes   one long command stream of short strips, and a mesh starting
//              at every strip, so the meshes' streams are its suffixes
//   chains     one long command stream read from thousands of starts that
//              never meet: every entry is a strip count, so a stream started
//              one entry further walks the same bytes on a chain of its own
//
//   bench_validate [--rounds N] [--sizes A,B,C] [--families a,b] [--keep DIR]
#include "bench/bench_clock.h"
#include "bench/bench_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "model/model_loader.h"
#include "tools/model_writer/model_writer.h"

namespace {

namespace fs = std::filesystem;
using model_writer::get_i32;
using model_writer::put_i32;

constexpr double kMB = 1024.0 * 1024.0;
constexpr std::size_t kPartSize = 76, kSubmodelSize = 112, kMeshSize = 20;

// One bone, one still sequence and one 2x2 texture: what every family adds
// its body parts to.
model_writer::Model base_model() {
    model_writer::Model m;
    m.bones.push_back({"root"});
    model_writer::Sequence still;
    still.name = "still";
    still.anims.resize(1);
    still.anims[0].bones.resize(1);
    m.sequences.push_back(still);
    model_writer::Texture t;
    t.name = "solid";
    t.width = t.height = 2;
    t.pixels.assign(4, 0);
    m.textures.push_back(t);
    return m;
}

std::size_t part_array(const model_writer::Files& f) { return std::size_t(get_i32(f.main, 208)); }
std::size_t submodel_array(const model_writer::Files& f) { return std::size_t(get_i32(f.main, part_array(f) + 72)); }
std::size_t mesh_array(const model_writer::Files& f) { return std::size_t(get_i32(f.main, submodel_array(f) + 76)); }

// `parts` body parts and `submodels` submodel records, the first holding
// `meshes` mesh records whose streams are each a lone 0; the arrays are then
// re-pointed by the caller.
model_writer::Files laid_out(int parts, int submodels, int meshes) {
    model_writer::Model m = base_model();
    model_writer::BodyPart part{"part", 1, {}};
    part.submodels.resize(std::size_t(submodels));
    part.submodels[0].meshes.assign(std::size_t(meshes), model_writer::Mesh{0, 0, {0}});
    m.body_parts.assign(std::size_t(parts), model_writer::BodyPart{"part", 1, {model_writer::Submodel{}}});
    m.body_parts[0] = part;
    return model_writer::build(m);
}

void point_part(model_writer::Files& f, int p, std::size_t first_submodel, int count) {
    const std::size_t at = part_array(f) + kPartSize * std::size_t(p);
    put_i32(f.main, at + 64, count);
    put_i32(f.main, at + 72, std::int32_t(first_submodel));
}

void point_submodel(model_writer::Files& f, std::size_t at, std::size_t first_mesh, int count) {
    put_i32(f.main, at + 72, count);
    put_i32(f.main, at + 76, std::int32_t(first_mesh));
}

// Part p names submodels p .. p + n - 1, submodel s meshes s .. s + n - 1:
// n^3 (part, submodel, mesh) triples over about 480 n bytes.
model_writer::Files submodels_family(double megabytes) {
    const int n = std::max(2, int(megabytes * kMB / 480));
    model_writer::Files f = laid_out(n, 2 * n - 1, 3 * n - 2);
    const std::size_t subs = submodel_array(f), meshes = mesh_array(f);
    for (int p = 0; p < n; ++p) point_part(f, p, subs + kSubmodelSize * std::size_t(p), n);
    for (int s = 0; s < 2 * n - 1; ++s) {
        point_submodel(f, subs + kSubmodelSize * std::size_t(s), meshes + kMeshSize * std::size_t(s), n);
    }
    return f;
}

// Arrays of many lengths that nest and cross: part p starts at submodel
// p / 2 with a length from a scrambled sequence, up to the rest of the
// array; submodel s starts at mesh s with a length from another.
model_writer::Files lengths_family(double megabytes) {
    const int n = std::max(4, int(megabytes * kMB / 480));
    const int submodels = 2 * n, meshes = 3 * n;
    model_writer::Files f = laid_out(n, submodels, meshes);
    const std::size_t subs = submodel_array(f), mesh_first = mesh_array(f);
    for (int p = 0; p < n; ++p) {
        const int first = p / 2, room = submodels - first;
        const int count = p % 3 == 0 ? room : 1 + int((std::uint64_t(p) * 2654435761u) % std::uint64_t(room));
        point_part(f, p, subs + kSubmodelSize * std::size_t(first), count);
    }
    for (int s = 0; s < submodels; ++s) {
        const int room = meshes - s;
        const int count = s % 3 == 0 ? room : 1 + int((std::uint64_t(s) * 40503u + 17) % std::uint64_t(room));
        point_submodel(f, subs + kSubmodelSize * std::size_t(s), mesh_first + kMeshSize * std::size_t(s), count);
    }
    return f;
}

// One submodel of 2048 vertices and normals whose mesh 0 holds `stream` and
// whose meshes 1 .. starts - 1 are re-pointed `step` bytes apart into it.
model_writer::Files shared_stream(const std::vector<std::int16_t>& stream, int starts, std::size_t step) {
    model_writer::Model m = base_model();
    model_writer::Submodel sm;
    sm.vertex_bones.assign(2048, 0);
    sm.vertices.resize(2048);
    sm.normal_bones.assign(2048, 0);
    sm.normals.resize(2048);
    sm.meshes.assign(std::size_t(starts), model_writer::Mesh{0, 0, {0}});
    sm.meshes[0] = model_writer::Mesh{0, 2048, stream};
    m.body_parts.push_back(model_writer::BodyPart{"part", 1, {sm}});
    model_writer::Files f = model_writer::build(m);
    const std::size_t meshes = mesh_array(f);
    const std::int32_t first = get_i32(f.main, meshes + 4);
    for (int i = 1; i < starts; ++i) {
        put_i32(f.main, meshes + kMeshSize * std::size_t(i) + 4, first + std::int32_t(step * std::size_t(i)));
    }
    return f;
}

// Strips of 3 vertices (26 bytes each) and a mesh at every one of them.
model_writer::Files suffixes_family(double megabytes) {
    const int strips = std::max(2, int(megabytes * kMB / (26 + 20)));
    std::vector<std::int16_t> stream;
    stream.reserve(std::size_t(strips) * 13 + 1);
    for (int i = 0; i < strips; ++i) {
        stream.push_back(3);
        for (int v = 0; v < 3; ++v) model_writer::push_vertex(stream, (i + v) % 2048, (i * 7 + v) % 2048, v, v);
    }
    stream.push_back(0);
    return shared_stream(stream, strips, 2 + 3 * 8);
}

// Every entry is 2047, a strip of 2047 vertex groups (16378 bytes, 8189
// entries): a walk from entry e goes to e + 8189, e + 2 * 8189, ... and
// the walks from 8189 neighbouring entries never share a count entry. The
// stream ends with 8190 zeros, where each walk meets its closing 0. The file
// is valid: every index is 2047 or 0, below 2048.
model_writer::Files chains_family(double megabytes) {
    constexpr int kStride = 1 + 2047 * 4;  // entries from one count to the next
    const int starts = kStride;
    const double fixed = starts * 20.0 + 2048 * 26.0 + kStride * 2.0;
    const std::size_t body = std::size_t(std::max(double(2 * kStride), (megabytes * kMB - fixed) / 2));
    std::vector<std::int16_t> stream(body, 2047);
    stream.resize(body + kStride + 1, 0);
    return shared_stream(stream, starts, 2);
}

struct Family {
    const char* name;
    std::function<model_writer::Files(double)> make;
};

const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"submodels", submodels_family},
        {"lengths", lengths_family},
        {"suffixes", suffixes_family},
        {"chains", chains_family},
    };
    return all;
}

struct Case {
    std::string family, path;
    double bytes = 0;
    std::vector<double> seconds;
};

bool load(const Case& c) { return load_without_upload(c.path, "bench_validate"); }

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        if (comma > at) out.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::vector<double> sizes = {1, 10, 100};
    std::vector<std::string> chosen;
    for (const Family& f : families()) chosen.push_back(f.name);
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--rounds" && more && std::atoi(argv[i + 1]) > 0) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--sizes" && more) {
            sizes.clear();
            for (const std::string& s : split(argv[++i])) sizes.push_back(std::atof(s.c_str()));
        } else if (a == "--families" && more) {
            chosen = split(argv[++i]);
        } else if (a == "--keep" && more) {
            keep = argv[++i];
            fs::create_directories(keep);
        } else {
            std::fprintf(stderr,
                         "usage: bench_validate [--rounds N] [--sizes MB,MB,...] [--families a,b,...] "
                         "[--keep DIR]\n");
            return 2;
        }
    }
    for (const std::string& name : chosen) {
        const auto known = [&](const Family& f) { return name == f.name; };
        if (std::none_of(families().begin(), families().end(), known) ||
            std::any_of(sizes.begin(), sizes.end(), [](double s) { return !(s > 0); })) {
            std::fprintf(stderr, "bench_validate: unknown family %s or a size not above 0\n", name.c_str());
            return 2;
        }
    }
    fs::path dir = keep;
    if (keep.empty()) {
        dir = make_bench_dir("bench_validate");
        if (dir.empty()) return 1;
    }

    std::vector<Case> cases;
    for (const std::string& name : chosen) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            Case c;
            c.family = name;
            c.path = (dir / (name + std::to_string(i) + ".mdl")).string();
            cases.push_back(c);
        }
    }
    // Written in a child, so the writer's memory is not lying free here.
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0) {
        for (const Case& c : cases) {
            const auto f = std::find_if(families().begin(), families().end(),
                                        [&](const Family& fam) { return c.family == fam.name; });
            const double mb = sizes[std::size_t(&c - cases.data()) % sizes.size()];
            model_writer::write(f->make(mb), c.path);
        }
        ::_exit(0);
    }
    int status = 1;
    if (writer < 0 || ::waitpid(writer, &status, 0) != writer || status != 0) {
        std::fprintf(stderr, "bench_validate: writing the models failed\n");
        return 1;
    }
    for (Case& c : cases) {
        c.bytes = double(fs::file_size(c.path));
        if (!load(c)) return 1;  // warms the page cache, and every file must be valid
    }
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            const double t0 = thread_seconds();
            load(c);
            c.seconds.push_back(thread_seconds() - t0);
        }
    }
    if (keep.empty()) fs::remove_all(dir);

    std::printf("load (read and validation, no upload), median of %d rounds, this thread's CPU time\n", rounds);
    std::printf("%-10s %9s %11s %10s\n", "family", "MB", "load ms", "ms/MB");
    for (const Case& c : cases) {
        const double mb = c.bytes / kMB, ms = 1e3 * median(c.seconds);
        std::printf("%-10s %9.2f %11.3f %10.4f\n", c.family.c_str(), mb, ms, ms / mb);
    }
    for (const std::string& name : chosen) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
        const Case *small = nullptr, *large = nullptr;
        for (const Case& c : cases) {
            if (c.family != name) continue;
            const double x = c.bytes / kMB, y = 1e3 * median(c.seconds);
            sx += x, sy += y, sxx += x * x, sxy += x * y, n += 1;
            if (!small || c.bytes < small->bytes) small = &c;
            if (!large || c.bytes > large->bytes) large = &c;
        }
        const double d = n * sxx - sx * sx;
        const auto per_mb = [](const Case* c) { return 1e3 * median(c->seconds) / (c->bytes / kMB); };
        std::printf("%s: slope %.4f ms/MB; ms/MB at %.3g MB over ms/MB at %.3g MB: %.2f\n", name.c_str(),
                    d > 0 ? (n * sxy - sx * sy) / d : 0.0, large->bytes / kMB, small->bytes / kMB,
                    per_mb(large) / per_mb(small));
    }
    return 0;
}
