/*
 * Both functions load into a new instance and move it into the inspector only after success, so a
 * failed load never leaves a half-read model there.
 */
#include "inspect/inspector.h"

namespace inspect {

mdl::LoadError open_model(Inspector& in, const std::string& path, mdl::TextureUploader upload) {
    in.path = path;
    in.watch.start(path);
    auto m = std::make_unique<ModelInstance>();
    mdl::LoadError err = m->load_with(path, mdl::read_disk_file, upload);
    if (err) return err;
    apply_start(*m, in.settings);
    in.model = std::move(m);
    return err;
}

mdl::LoadError reload_model(Inspector& in, mdl::TextureUploader upload, std::unique_ptr<ModelInstance>& replaced) {
    auto fresh = std::make_unique<ModelInstance>();
    mdl::LoadError err = fresh->load_with(in.path, mdl::read_disk_file, upload);
    if (err) {
        // Trailing newlines go because the line is shown in a panel and inside a longer message.
        std::string line = err.message();
        while (!line.empty() && line.back() == '\n') line.pop_back();
        in.reload_problem = line;
        return err;
    }
    // Needs both models alive, so it comes before the moves; in.model must not be null here.
    carry_settings(*in.model, *fresh, in.settings);
    replaced = std::move(in.model);
    in.model = std::move(fresh);
    in.reload_problem.clear();
    ++in.reloads;
    return err;
}

}  // namespace inspect
