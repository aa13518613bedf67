// The CPU side of drawing one submodel (vertex pass and lighting pass) on a
// full-size submodel of 2048 vertices and 2048 normals, next to baselines in
// the same run that do only the arithmetic no implementation can avoid: one
// matrix transform per vertex and one dot product per normal, over aligned
// arrays. The passes should stay within 1.5 times the baseline: read the
// ratio counter of BM_Interleaved.
// Vertices and normals are grouped by bone, as modelling tools store them.
#include <benchmark/benchmark.h>

#include "bench/bench_clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "model/model_loader.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"
#include "tools/model_writer/model_writer.h"

namespace {

constexpr int kBones = 24;
constexpr int kCount = 2048;  // vertices and normals
constexpr int kMeshes = 8;

// Deterministic pseudo-random values in [-1, 1).
float noise(unsigned& state) {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 23) - 1.0f;
}

model_writer::Model bench_model(std::int32_t flags) {
    model_writer::Model model;
    for (int b = 0; b < kBones; ++b) {
        model_writer::Bone bone;
        bone.name = "b";
        bone.parent = b - 1;
        model.bones.push_back(bone);
    }
    model_writer::Sequence still;
    still.name = "still";
    still.anims.resize(1);
    still.anims[0].bones.resize(kBones);
    model.sequences.push_back(still);
    model_writer::Texture tex;
    tex.name = "t";
    tex.flags = flags;
    tex.width = tex.height = 4;
    tex.pixels.assign(16, 0);
    model.textures.push_back(tex);

    unsigned state = 12345;
    model_writer::Submodel sm;
    sm.name = "big";
    sm.meshes.resize(kMeshes);
    for (int i = 0; i < kCount; ++i) {
        sm.vertices.push_back({40 * noise(state), 40 * noise(state), 40 * noise(state)});
        sm.vertex_bones.push_back(std::uint8_t(i * kBones / kCount));
        model_writer::Vec n{noise(state), noise(state), noise(state)};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        sm.normals.push_back({n.x / len, n.y / len, n.z / len});
        sm.normal_bones.push_back(std::uint8_t(i * kBones / kCount));
        sm.meshes[std::size_t(i * kMeshes / kCount)].normal_count += 1;
    }
    for (int k = 0; k < kMeshes; ++k) {
        const int first = k * kCount / kMeshes;
        auto& cmd = sm.meshes[std::size_t(k)].commands;
        cmd.push_back(3);
        for (int v = 0; v < 3; ++v) model_writer::push_vertex(cmd, first + v, first + v, 0, 0);
        cmd.push_back(0);
    }
    model_writer::BodyPart part;
    part.name = "p";
    part.submodels.push_back(sm);
    model.body_parts.push_back(part);
    return model;
}

// The light and scratch arrays of the passes, as a viewer keeps one.
DrawContext dc;

// Rotations and translations that differ per bone.
void pose_bones(ModelInstance& m) {
    for (int b = 0; b < kBones; ++b) {
        const double a = 0.37 * b, c = std::cos(a), s = std::sin(a);
        m.pose.bone_transform[b] = Mat34{{{float(c), float(-s), 0, float(b)}, {float(s), float(c), 0, 2.0f}, {0, 0, 1, float(-b)}}};
    }
}

ModelInstance& loaded(std::int32_t flags) {
    static ModelInstance plain, chrome;
    ModelInstance& m = flags ? chrome : plain;
    if (m.header.empty()) {
        const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/penwick_bench_draw_" + std::to_string(flags) + ".mdl";
        model_writer::write(bench_model(flags), path);
        const mdl::LoadError e = m.load_with(path, mdl::read_disk_file, nullptr);
        if (e) {
            std::fprintf(stderr, "%s", e.message().c_str());
            std::exit(1);
        }
        m.select_submodel(0);
    }
    pose_bones(m);
    m.setup_lights(dc);
    return m;
}

void submodel_passes(ModelInstance& m) {
    const SkinRow row = resolve_skin_row(m);
    transform_vertices(m, dc);
    light_normals(m, dc, row);
    benchmark::ClobberMemory();
}

void BM_SubmodelPasses(benchmark::State& state) {
    ModelInstance& m = loaded(0);
    for (auto _ : state) submodel_passes(m);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SubmodelPasses);

// The same passes on a chrome texture: chrome pairs on top of the light.
void BM_SubmodelPassesChrome(benchmark::State& state) {
    ModelInstance& m = loaded(mdl::TEX_CHROME);
    for (auto _ : state) {
        ++dc.draw_count;  // each iteration is a new draw: chrome vectors once per bone
        const SkinRow row = resolve_skin_row(m);
        transform_vertices(m, dc);
        light_normals(m, dc, row);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SubmodelPassesChrome);

// Aligned copies of the submodel's data, taken once.
struct BaselineData {
    Vec3 vertices[kCount], normals[kCount];
    std::uint8_t vertex_bones[kCount], normal_bones[kCount];
};

const BaselineData& baseline_data(const ModelInstance& m) {
    static BaselineData d;
    const std::uint8_t* base = m.header.data();
    for (int i = 0; i < kCount; ++i) {
        d.vertices[i] = load_vec3(base + m.submodel.vertex_offset() + 12 * i);
        d.normals[i] = load_vec3(base + m.submodel.normal_offset() + 12 * i);
        d.vertex_bones[i] = base[m.submodel.vertex_bone_offset() + i];
        d.normal_bones[i] = base[m.submodel.normal_bone_offset() + i];
    }
    return d;
}

Vec3 baseline_out[kCount];
float baseline_dots[kCount];

// The results escape to the optimiser, so neither baseline loop can be
// dropped or hoisted out of the timing loop.
void escape_results() {
    benchmark::DoNotOptimize(baseline_out);
    benchmark::DoNotOptimize(baseline_dots);
    benchmark::ClobberMemory();
}

// One kernel transform per vertex and one kernel dot product per normal, over
// aligned arrays: the floor the passes are held against.
void baseline(const BaselineData& d, const ModelInstance& m) {
    for (int v = 0; v < kCount; ++v) vec_transform(d.vertices[v], m.pose.bone_transform[d.vertex_bones[v]], baseline_out[v]);
    for (int n = 0; n < kCount; ++n) baseline_dots[n] = float(vec_dot(d.normals[n], dc.bone_light_dir[d.normal_bones[n]]));
    escape_results();
}

// A stricter floor: the same arithmetic with each bone's matrix and light
// direction widened to double once per run of that bone, as the passes do.
void baseline_widened_once(const BaselineData& d, const ModelInstance& m) {
    int run = -1;
    double t[3][4] = {};
    for (int v = 0; v < kCount; ++v) {
        if (d.vertex_bones[v] != run) {
            run = d.vertex_bones[v];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) t[r][c] = m.pose.bone_transform[run][r][c];
            }
        }
        const double x = d.vertices[v][0], y = d.vertices[v][1], z = d.vertices[v][2];
        for (int r = 0; r < 3; ++r) baseline_out[v][r] = float(t[r][0] * x + t[r][1] * y + t[r][2] * z + t[r][3]);
    }
    run = -1;
    double l[3] = {};
    for (int n = 0; n < kCount; ++n) {
        if (d.normal_bones[n] != run) {
            run = d.normal_bones[n];
            for (int c = 0; c < 3; ++c) l[c] = dc.bone_light_dir[run][c];
        }
        baseline_dots[n] = float(d.normals[n][0] * l[0] + d.normals[n][1] * l[1] + d.normals[n][2] * l[2]);
    }
    escape_results();
}

void BM_Baseline(benchmark::State& state) {
    const ModelInstance& m = loaded(0);
    const BaselineData& d = baseline_data(m);
    for (auto _ : state) baseline(d, m);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Baseline);

void BM_BaselineWidenedOnce(benchmark::State& state) {
    const ModelInstance& m = loaded(0);
    const BaselineData& d = baseline_data(m);
    for (auto _ : state) baseline_widened_once(d, m);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BaselineWidenedOnce);

// The passes and both baselines alternating within each iteration, timed on
// this thread's CPU clock, so load from other processes shifts them alike:
// the ratio counters are the figures to read.
void BM_Interleaved(benchmark::State& state) {
    ModelInstance& m = loaded(0);
    const BaselineData& d = baseline_data(m);
    double passes = 0, floor = 0, strict = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        submodel_passes(m);
        const double t1 = thread_seconds();
        baseline(d, m);
        const double t2 = thread_seconds();
        baseline_widened_once(d, m);
        const double t3 = thread_seconds();
        passes += t1 - t0;
        floor += t2 - t1;
        strict += t3 - t2;
    }
    state.counters["passes_us"] = passes / double(state.iterations()) * 1e6;
    state.counters["ratio"] = floor > 0 ? passes / floor : 0;
    state.counters["ratio_strict"] = strict > 0 ? passes / strict : 0;
}
BENCHMARK(BM_Interleaved);

// Each pass alone.
void BM_VertexPass(benchmark::State& state) {
    ModelInstance& m = loaded(0);
    for (auto _ : state) {
        transform_vertices(m, dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VertexPass);

void BM_LightingPass(benchmark::State& state) {
    ModelInstance& m = loaded(0);
    for (auto _ : state) {
        light_normals(m, dc, resolve_skin_row(m));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightingPass);

}  // namespace

BENCHMARK_MAIN();
