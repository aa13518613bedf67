// Pose evaluation at the capacities: 128 bones, a 4-way blended sequence,
// every channel animated with realistic runs. compute_pose runs next to a
// loop that does only the trigonometry that work cannot avoid (the Euler
// sines and cosines and the slerp arccos and sines, for the same bones and
// the same branches); the ratio of the two is printed at the end.
#include <benchmark/benchmark.h>

#include "bench/bench_clock.h"
#include "bench/blend_sequence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/model_loader.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "tools/model_writer/model_writer.h"

namespace {

using bench::kAnims;
using bench::kBones;
using bench::kCurves;
using bench::kFrames;
constexpr int kSamples = 32;  // frames evaluated per benchmark iteration

model_writer::Model bench_model() {
    model_writer::Model m;
    for (int i = 0; i < kBones; ++i) {
        model_writer::Bone b;
        b.name = std::string("b").append(std::to_string(i));
        b.parent = i == 0 ? -1 : (i - 1) / 2;
        b.base = {1.0f + i % 5, 0.5f, -0.25f, 0.1f, -0.2f, 0.3f};
        b.scale = {0.01f, 0.01f, 0.01f, 0.001f, 0.001f, 0.001f};
        m.bones.push_back(b);
    }
    m.bones[1].controller_slot[3] = 0;
    m.bones[2].controller_slot[4] = 1;
    m.bones[3].controller_slot[2] = 2;
    m.bones[4].controller_slot[5] = 3;
    m.controllers = {{mdl::CTL_TURN_X, -30, 30, 0},
                     {mdl::CTL_TURN_Y | mdl::CTL_WRAP, 0, 360, 1},
                     {mdl::CTL_MOVE_Z, 0, 4, 2},
                     {mdl::CTL_TURN_Z, 0, 45, 4}};

    const std::vector<model_writer::Stream> streams = bench::curve_streams(0);
    std::size_t entries = 0, run_count = 0;
    for (const model_writer::Stream& stream : streams) {
        entries += stream.size();
        for (std::size_t e = 0; e < stream.size(); e += 1 + (std::uint16_t(stream[e]) & 0xFF)) ++run_count;
    }
    std::fprintf(stderr, "bench model: %d bones, %d animations, %d distinct streams of %zu bytes, %.1f runs each\n",
                 kBones, kAnims, kCurves, entries * 2, double(run_count) / kCurves);
    m.sequences.push_back(bench::blended_sequence("blend4", streams));

    model_writer::Texture t;
    t.name = "texel";
    t.pixels = {0};
    m.textures.push_back(t);
    return m;
}

// The trigonometry of one bone of one animation: the half angles of the
// frame's Euler angles, and when the successor differs, its half angles and
// the slerp between the two.
struct RotationTrig {
    double half_a[3];
    double half_b[3];
    bool successor;  // the angles are not close: the successor is converted and slerped
    bool slerp;      // the slerp takes its sine branch
    double cosom;
    double t;
};

// One blend slerp of one bone.
struct BlendTrig {
    bool sine;
    double cosom;
    double t;
};

struct Setup {
    ModelInstance model;
    float frames[kSamples];
    std::vector<RotationTrig> rotations;  // kSamples * kAnims * kBones
    std::vector<BlendTrig> blends;        // kSamples * 3 * kBones
};

double aligned_cosom(const Quat& p, const Quat& q) {
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += double(p[i]) * q[i];
    return dot < 0 ? -dot : dot;  // the slerp's sign rule
}

BlendTrig blend_trig(const Quat& p, const Quat& q, double t) {
    const double cosom = aligned_cosom(p, q);
    return {1.0 - cosom > 1e-8, cosom, t};
}

std::unique_ptr<Setup> make_setup() {
    auto s = std::make_unique<Setup>();
    // The bench builds without the test support, so it names its own file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("penwick-bench-pose-" + std::to_string(getpid()) + ".mdl"))
                                 .string();
    model_writer::write(bench_model(), path);
    const mdl::LoadError e = s->model.load_with(path, mdl::read_disk_file, nullptr);
    std::filesystem::remove(path);
    if (e) {
        std::fprintf(stderr, "%s", e.message().c_str());
        std::exit(1);
    }
    ModelInstance& m = s->model;
    m.controller_setting[0] = 90;
    m.controller_setting[1] = 200;
    m.controller_setting[2] = 30;
    m.aux_setting = 40;
    m.blend_setting[0] = 100;
    m.blend_setting[1] = 180;

    const mdl::ModelHeader h = m.main_header();
    const mdl::SequenceRecord seq{m.header.data() + h.sequence_offset()};
    const std::uint8_t* base = anim_base(m, seq);
    const std::uint8_t* bones = m.header.data() + h.bone_offset();
    const std::size_t stride = std::size_t(kBones) * mdl::AnimChannels::kSize;
    const double t0 = m.blend_setting[0] / 255.0, t1 = m.blend_setting[1] / 255.0;
    m.compute_adjust();

    static PoseSet local[kAnims];
    for (int f = 0; f < kSamples; ++f) {
        const float frame = float((f + 0.37) * (kFrames - 1) / kSamples);
        s->frames[f] = frame;
        const int k = int(frame);
        const double frac = double(frame) - k;
        for (int a = 0; a < kAnims; ++a) {
            evaluate_sequence(m, local[a], seq, base + a * stride, frame);
            for (int i = 0; i < kBones; ++i) {
                const mdl::BoneRecord bone{bones + std::size_t(i) * mdl::BoneRecord::kSize};
                const mdl::AnimChannels ch{base + a * stride + std::size_t(i) * mdl::AnimChannels::kSize};
                Vec3 va, vb;
                rotation_angles(k, bone, ch, m.adjust, va, vb);
                RotationTrig r{};
                for (int j = 0; j < 3; ++j) {
                    r.half_a[j] = double(va[j]) * 0.5;
                    r.half_b[j] = double(vb[j]) * 0.5;
                }
                r.successor = !vec_close(va, vb);
                if (r.successor) {
                    Quat p, q;
                    euler_to_quat(va, p);
                    euler_to_quat(vb, q);
                    r.cosom = aligned_cosom(p, q);
                    r.slerp = 1.0 - r.cosom > 1e-8;
                    r.t = frac;
                }
                s->rotations.push_back(r);
            }
        }
        for (int i = 0; i < kBones; ++i) {
            Quat p12, p34, q;
            s->blends.push_back(blend_trig(local[0].rotation[i], local[1].rotation[i], t0));
            q = local[1].rotation[i];
            quat_slerp(local[0].rotation[i], q, t0, p12);
            s->blends.push_back(blend_trig(local[2].rotation[i], local[3].rotation[i], t0));
            q = local[3].rotation[i];
            quat_slerp(local[2].rotation[i], q, t0, p34);
            s->blends.push_back(blend_trig(p12, p34, t1));
        }
    }
    std::size_t slerped = 0;
    for (const RotationTrig& r : s->rotations) slerped += r.slerp;
    std::fprintf(stderr, "bench model: %.0f%% of bone rotations slerp between frames\n",
                 100.0 * double(slerped) / double(s->rotations.size()));
    return s;
}

Setup& setup() {
    static std::unique_ptr<Setup> s = make_setup();
    return *s;
}

void set_per_bone_counter(benchmark::State& state) {
    state.counters["per_bone_anim"] = benchmark::Counter(double(kSamples) * kBones * kAnims,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

// kSamples compute_pose calls at frames spread over the sequence.
void all_samples(Setup& s) {
    for (int f = 0; f < kSamples; ++f) {
        s.model.frame = s.frames[f];
        s.model.compute_pose();
        benchmark::ClobberMemory();
    }
}

void BM_compute_pose(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) all_samples(s);
    set_per_bone_counter(state);
}
BENCHMARK(BM_compute_pose);

inline double slerp_trig(double cosom, double t) {
    const double omega = std::acos(cosom);
    return std::sin(omega) + std::sin((1.0 - t) * omega) + std::sin(t * omega);
}

// The trigonometry of kSamples compute_pose calls, and nothing else.
void trig_baseline(const Setup& s) {
    double sink = 0;
    for (const RotationTrig& r : s.rotations) {
        for (int j = 0; j < 3; ++j) sink += std::sin(r.half_a[j]) + std::cos(r.half_a[j]);
        if (r.successor) {
            for (int j = 0; j < 3; ++j) sink += std::sin(r.half_b[j]) + std::cos(r.half_b[j]);
            if (r.slerp) sink += slerp_trig(r.cosom, r.t);
        }
    }
    for (const BlendTrig& b : s.blends) {
        if (b.sine) sink += slerp_trig(b.cosom, b.t);
    }
    benchmark::DoNotOptimize(sink);
}

void BM_trig_baseline(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) trig_baseline(s);
    set_per_bone_counter(state);
}
BENCHMARK(BM_trig_baseline);

// Both loops alternating within each iteration, timed on this thread's CPU
// clock, so load from other processes shifts both alike: the ratio counter
// is the figure to read on a busy machine.
void BM_interleaved(benchmark::State& state) {
    Setup& s = setup();
    double pose = 0, trig = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        all_samples(s);
        const double t1 = thread_seconds();
        trig_baseline(s);
        const double t2 = thread_seconds();
        pose += t1 - t0;
        trig += t2 - t1;
    }
    const double units = double(state.iterations()) * kSamples * kBones * kAnims;
    state.counters["pose_ns"] = pose / units * 1e9;
    state.counters["trig_ns"] = trig / units * 1e9;
    state.counters["ratio"] = trig > 0 ? pose / trig : 0;
}
BENCHMARK(BM_interleaved);

// The console report, followed by the ratio of compute_pose to the
// trigonometry baseline: from the two separate benchmarks, and from the
// interleaved one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions, the median stands for the family.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const std::string& name = r.run_name.function_name;
            cpu_[name] = r.GetAdjustedCPUTime();
            if (name == "BM_interleaved") {
                interleaved_ = true;
                pose_ns_ = r.counters.at("pose_ns");
                trig_ns_ = r.counters.at("trig_ns");
                ratio_ = r.counters.at("ratio");
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        auto pose = cpu_.find("BM_compute_pose");
        auto trig = cpu_.find("BM_trig_baseline");
        if (pose != cpu_.end() && trig != cpu_.end() && trig->second > 0) {
            out << "compute_pose / trigonometry baseline, separate runs: " << pose->second / trig->second << "\n";
        }
        if (interleaved_) {
            out << "interleaved, per bone per animation: compute_pose " << pose_ns_ << " ns, trigonometry "
                << trig_ns_ << " ns, ratio " << ratio_ << "\n";
        }
    }

private:
    std::map<std::string, double> cpu_;
    bool interleaved_ = false;
    double pose_ns_ = 0, trig_ns_ = 0, ratio_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
