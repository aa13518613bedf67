// Loading against the raw read of the same files. Two model families are
// written to a temporary folder at about 1, 10 and 100 MB: sequence-heavy
// (4-way blends over 128 bones, every channel animated) and texture-heavy
// (1024x1024 textures). For each file, in rounds that alternate load and raw
// read so that a busy machine shifts both alike, it reports the load (read
// plus validation, no texture upload) and the raw read (read() of the same
// files into one reused buffer) per MB, both on this thread's CPU clock;
// then per family the slopes of time over size, their ratio, and the peak
// memory of a load (in a child process) over the size of the files.
//
//   bench_load [--rounds N] [--sizes A,B,C] [--keep DIR]   (sizes in MB; default 1,10,100)
// --keep writes the models into DIR and leaves them there, for profiling.
#include "bench/bench_clock.h"
#include "bench/bench_files.h"
#include "bench/blend_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/model_format.h"
#include "model/model_loader.h"
#include "tools/model_writer/model_writer.h"

namespace {

namespace fs = std::filesystem;

using bench::kBones;
constexpr double kMB = 1024.0 * 1024.0;

model_writer::Model skeleton() {
    model_writer::Model m;
    for (int i = 0; i < kBones; ++i) {
        model_writer::Bone b;
        b.name = std::string("b").append(std::to_string(i));
        b.parent = i == 0 ? -1 : (i - 1) / 2;
        b.scale = {0.01f, 0.01f, 0.01f, 0.001f, 0.001f, 0.001f};
        m.bones.push_back(b);
    }
    // One small textured triangle, so the skin checks run as for any model.
    model_writer::Submodel sm;
    sm.name = "tri";
    for (int v = 0; v < 3; ++v) {
        sm.vertices.push_back({float(v), float(v * v), 0});
        sm.vertex_bones.push_back(0);
        sm.normals.push_back({0, 0, 1});
        sm.normal_bones.push_back(0);
    }
    model_writer::Mesh mesh;
    mesh.normal_count = 3;
    mesh.commands.push_back(3);
    for (int v = 0; v < 3; ++v) model_writer::push_vertex(mesh.commands, v, v, 0, 0);
    mesh.commands.push_back(0);
    sm.meshes.push_back(mesh);
    model_writer::BodyPart part;
    part.name = "body";
    part.submodels.push_back(sm);
    m.body_parts.push_back(part);
    return m;
}

model_writer::Sequence blended_sequence(int seq) {
    return bench::blended_sequence("blend" + std::to_string(seq), bench::curve_streams(seq));
}

// Sequences are added until the main file reaches the size.
model_writer::Files sequence_heavy(double megabytes) {
    model_writer::Model m = skeleton();
    m.textures.push_back({"texel", 0, 1, 1, {0}, {}});
    m.sequences.push_back(blended_sequence(0));
    const double one = double(model_writer::build(m).main.size());
    m.sequences.push_back(blended_sequence(1));
    const double each = double(model_writer::build(m).main.size()) - one;
    const int count = std::max(2, int(std::lround((megabytes * kMB - one) / each)) + 1);
    for (int s = 2; s < count; ++s) m.sequences.push_back(blended_sequence(s));
    return model_writer::build(m);
}

model_writer::Files texture_heavy(double megabytes) {
    model_writer::Model m = skeleton();
    model_writer::Sequence still;
    still.name = "still";
    still.anims.resize(1);
    still.anims[0].bones.resize(kBones);
    m.sequences.push_back(still);
    const int count = std::max(1, int(std::lround(megabytes * kMB / (1024.0 * 1024.0 + 768.0))));
    unsigned state = 7;
    for (int t = 0; t < count; ++t) {
        model_writer::Texture tex;
        tex.name = std::string("t").append(std::to_string(t));
        tex.width = tex.height = 1024;
        tex.pixels.resize(std::size_t(1024) * 1024);
        for (std::uint8_t& p : tex.pixels) {
            state = state * 1664525u + 1013904223u;
            p = std::uint8_t(state >> 24);
        }
        for (std::size_t i = 0; i < tex.palette.size(); ++i) tex.palette[i] = std::uint8_t(i * 7);
        m.textures.push_back(std::move(tex));
    }
    return model_writer::build(m);
}

struct ModelCase {
    std::string family;
    std::string path;
    std::vector<std::string> files;  // every file a load reads
    double bytes = 0;
    std::vector<double> load_s, read_s, cat_s;
    double peak_bytes = -1;  // resident memory a load adds, at its peak (the largest seen)
};

double file_bytes(const std::vector<std::string>& files) {
    double total = 0;
    for (const std::string& f : files) total += double(fs::file_size(f));
    return total;
}

fs::path model_path(const std::string& family, const fs::path& dir, int index) {
    return dir / (family + std::to_string(index) + ".mdl");
}

void write_case(const std::string& family, const model_writer::Files& files, const fs::path& dir, int index) {
    model_writer::write(files, model_path(family, dir, index).string());
}

// The model as written: its main file and the companions beside it.
ModelCase find_case(const std::string& family, const fs::path& dir, int index) {
    ModelCase c;
    c.family = family;
    c.path = model_path(family, dir, index).string();
    c.files.push_back(c.path);
    if (fs::exists(mdl::texture_file_name(c.path))) c.files.push_back(mdl::texture_file_name(c.path));
    for (int g = 1; fs::exists(mdl::group_file_name(c.path, g)); ++g)
        c.files.push_back(mdl::group_file_name(c.path, g));
    c.bytes = file_bytes(c.files);
    return c;
}

bool load(const ModelCase& c) { return load_without_upload(c.path, "bench_load"); }

// The floors: the same bytes read with read(), either whole into one buffer
// reused from run to run (what a loader cannot do with less), or in 128 KiB
// pieces into a small one, as cat does.
class RawReader {
public:
    explicit RawReader(std::size_t capacity) : capacity_(capacity) {
        // Not shared with the load children: a fork would make every page
        // of it copy-on-write, and the next read would pay for that.
        void* p = ::mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::exit(1);
        ::madvise(p, capacity_, MADV_DONTFORK);
        data_ = static_cast<char*>(p);
    }
    ~RawReader() { ::munmap(data_, capacity_); }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    void read(const ModelCase& c, bool whole) {
        for (const std::string& f : c.files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            if (fd < 0) std::exit(1);
            std::size_t got = 0;
            for (;;) {
                const std::size_t room = whole ? capacity_ - got : std::min<std::size_t>(capacity_, 128 * 1024);
                const ssize_t n = ::read(fd, data_ + (whole ? got : 0), room);
                if (n <= 0) break;
                got += std::size_t(n);
                if (whole && got == capacity_) break;
            }
            ::close(fd);
        }
    }

private:
    std::size_t capacity_;
    char* data_;
};

long status_kb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
    }
    std::fclose(f);
    return kb;
}

// One load in a child process, as a freshly started program makes it: the
// buffers come from fresh pages, not from memory an earlier load freed. The
// child reports the CPU time of the load and the resident memory the load
// added at its peak (the high-water mark is reset before it).
struct LoadRun {
    double seconds = -1;
    double peak_bytes = -1;
};

LoadRun load_in_child(const ModelCase& c) {
    LoadRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = status_kb("VmRSS");
        const double t0 = thread_seconds();
        const bool ok = load(c);
        const double t1 = thread_seconds();
        const long peak = status_kb("VmHWM");
        LoadRun r;
        if (ok) r.seconds = t1 - t0;
        if (ok && before >= 0 && peak >= 0) r.peak_bytes = double(peak - before) * 1024.0;
        if (::write(fds[1], &r, sizeof r) != ssize_t(sizeof r)) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid > 0 && ::read(fds[0], &run, sizeof run) != ssize_t(sizeof run)) run = LoadRun{};
    ::close(fds[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return run;
}

// Least-squares slope of seconds over MB, in ms per MB.
double slope_ms_per_mb(const std::vector<const ModelCase*>& cases, std::vector<double> ModelCase::*times) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(cases.size());
    for (const ModelCase* c : cases) {
        const double x = c->bytes / kMB, y = 1e3 * median(c->*times);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

std::vector<double> parse_sizes(const char* text) {
    std::vector<double> out;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || v <= 0) return {};
        out.push_back(v);
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != 0) return {};
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<double> sizes = {1, 10, 100};
    std::string keep;  // --keep DIR: write the models there and leave them
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--keep" && i + 1 < argc) {
            keep = argv[++i];
            fs::create_directories(keep);
        } else if (a == "--sizes" && i + 1 < argc && !parse_sizes(argv[i + 1]).empty()) {
            sizes = parse_sizes(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_load [--rounds N] [--sizes MB,MB,...] [--keep DIR]\n");
            return 2;
        }
    }
    fs::path dir = keep;
    if (keep.empty()) {
        dir = make_bench_dir("bench_load");
        if (dir.empty()) return 1;
    }

    // The models are built in a child process, so the memory the writer
    // used is not lying free in this one when the loads are measured.
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0) {
        for (std::size_t i = 0; i < sizes.size(); ++i) write_case("sequences", sequence_heavy(sizes[i]), dir, int(i));
        for (std::size_t i = 0; i < sizes.size(); ++i) write_case("textures", texture_heavy(sizes[i]), dir, int(i));
        ::_exit(0);
    }
    int status = 1;
    if (writer < 0 || ::waitpid(writer, &status, 0) != writer || status != 0) {
        std::fprintf(stderr, "bench_load: writing the models failed\n");
        return 1;
    }
    std::vector<ModelCase> cases;
    for (const char* family : {"sequences", "textures"}) {
        for (std::size_t i = 0; i < sizes.size(); ++i) cases.push_back(find_case(family, dir, int(i)));
    }

    double largest = 0;
    for (const ModelCase& c : cases) {
        for (const std::string& f : c.files) largest = std::max(largest, double(fs::file_size(f)));
    }
    RawReader raw(std::size_t(largest) + 4096);
    for (ModelCase& c : cases) {  // warm the page cache and check that every model loads
        raw.read(c, true);
        if (load_in_child(c).seconds < 0) return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        for (ModelCase& c : cases) {
            const LoadRun run = load_in_child(c);
            const double t0 = thread_seconds();
            raw.read(c, true);
            const double t1 = thread_seconds();
            raw.read(c, false);
            const double t2 = thread_seconds();
            c.load_s.push_back(run.seconds);
            c.read_s.push_back(t1 - t0);
            c.cat_s.push_back(t2 - t1);
            c.peak_bytes = std::max(c.peak_bytes, run.peak_bytes);
        }
    }
    if (keep.empty()) fs::remove_all(dir);

    std::printf(
        "median of %d interleaved rounds, this thread's CPU time; read: whole files into one reused buffer, "
        "cat: 128 KiB pieces\n",
        rounds);
    std::printf("%-10s %8s %10s %10s %10s %10s %10s %10s\n", "family", "MB", "load ms", "load ms/MB", "read ms/MB",
                "cat ms/MB", "peak MB", "peak/size");
    for (const ModelCase& c : cases) {
        const double mb = c.bytes / kMB;
        std::printf("%-10s %8.2f %10.3f %10.3f %10.3f %10.3f %10.2f %10.3f\n", c.family.c_str(), mb,
                    1e3 * median(c.load_s), 1e3 * median(c.load_s) / mb, 1e3 * median(c.read_s) / mb,
                    1e3 * median(c.cat_s) / mb, c.peak_bytes / kMB, c.peak_bytes / c.bytes);
    }
    for (const char* family : {"sequences", "textures"}) {
        std::vector<const ModelCase*> group;
        double worst = 0;  // the largest (peak - 8 MB) / size: the target is at most 1.2
        for (const ModelCase& c : cases) {
            if (c.family != family) continue;
            group.push_back(&c);
            worst = std::max(worst, (c.peak_bytes - 8 * kMB) / c.bytes);
        }
        const double load = slope_ms_per_mb(group, &ModelCase::load_s);
        const double read = slope_ms_per_mb(group, &ModelCase::read_s);
        const double cat = slope_ms_per_mb(group, &ModelCase::cat_s);
        std::printf(
            "%s: slopes load %.3f, read %.3f, cat %.3f ms/MB; load/read %.2f, load/cat %.2f; "
            "peak memory within %.3f x the files + 8 MB\n",
            family, load, read, cat, read > 0 ? load / read : 0.0, cat > 0 ? load / cat : 0.0, std::max(0.0, worst));
    }
    return 0;
}
