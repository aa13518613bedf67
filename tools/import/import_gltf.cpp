/*
 * Runs the import as a fixed chain in which each stage feeds the next: the loaded scene and clips
 * shape the rig, the rig and texture numbers shape the geometry, and the geometry's size goes to
 * the sequences. The stages fill the model inside the report, which is laid out into files last.
 * The first stage to fail ends the run, with its reason in `error`.
 */
#include "tools/import/import_gltf.h"

#include <chrono>
#include <cmath>

#include "tools/import/import_model.h"

namespace gltf_import {

namespace {

// The scale a penwick-export file records in its asset extras; 1 when the
// file carries no such record.
double recorded_scale(const tinygltf::Model& m) {
    const tinygltf::Value& v = m.asset.extras.Get("penwick").Get("scale");
    if (!v.IsNumber()) return 1;
    const double s = v.GetNumberAsDouble();
    // The value becomes part of a divisor of lengths, so zero, negative and non-finite records
    // count as 1.
    return s > 0 && std::isfinite(s) ? s : 1;
}

class Stopwatch {
public:
    explicit Stopwatch(double* seconds) : seconds_(seconds) {}
    void lap() {
        // Each lap writes one slot and moves on, so the number of laps must not pass the six in
        // Report::seconds.
        const auto now = std::chrono::steady_clock::now();
        *seconds_++ = std::chrono::duration<double>(now - start_).count();
        start_ = now;
    }

private:
    double* seconds_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

Failure import_gltf(const std::string& path, const Settings& settings, model_writer::Files& files, Report& report,
                    std::string& error) {
    report = Report{};
    Stopwatch watch(report.seconds);
    tinygltf::Model gltf;
    if (!load_gltf(path, gltf, error)) return Failure::bad_file;
    // The scene count is known only after loading. With 2 scenes, 1 passes and 2 is refused; -1
    // goes on to read_scene.
    if (settings.scene >= 0 && std::size_t(settings.scene) >= gltf.scenes.size()) {
        error = "--scene " + std::to_string(settings.scene) + ": the file has " + std::to_string(gltf.scenes.size()) +
                " scenes";
        return Failure::bad_option;
    }
    SceneGraph graph;
    if (!read_scene(gltf, settings.scene, graph, error)) return Failure::bad_file;
    std::vector<Clip> clips;
    if (!read_clips(gltf, graph, clips, error)) return Failure::bad_file;
    watch.lap();

    Rig rig;
    // The two scales multiply: a recorded 40 with --scale 2 divides lengths by 80.
    if (!build_rig(gltf, graph, clips, recorded_scale(gltf) * settings.scale, rig, error)) return Failure::bad_file;
    watch.lap();
    model_writer::Model& model = report.model;
    model.separate_textures = settings.texture_file;
    std::vector<int> texture_of_material;
    if (!build_textures(gltf, materials_used(gltf, graph), model, texture_of_material, error)) return Failure::bad_file;
    watch.lap();
    GeometryReport geometry;
    if (!build_geometry(gltf, graph, rig, texture_of_material, model, geometry, error)) return Failure::bad_file;
    report.multi_weight = geometry.multi_weight;
    watch.lap();
    if (!build_sequences(gltf, graph, clips, rig, settings.fps, geometry.size, model, report.worst, error)) {
        return Failure::bad_file;
    }
    watch.lap();
    if (!model_writer::build(model, files, error)) return Failure::bad_file;
    // Every offset the format holds is a 32-bit signed number.
    if (files.main.size() > 0x7FFFFFFF || files.textures.size() > 0x7FFFFFFF) {
        error = "the model would pass the format's 2 GiB offsets";
        return Failure::bad_file;
    }
    watch.lap();
    return Failure::none;
}

}  // namespace gltf_import
