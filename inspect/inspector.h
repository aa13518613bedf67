// The inspected model and everything the user set on it, with loading and
// reloading; no window, so the reload rules run in plain tests.
#pragma once

#include <memory>
#include <string>

#include "inspect/file_watch.h"
#include "inspect/settings.h"
#include "model/model_loader.h"

namespace inspect {

struct Inspector {
    std::string path;
    std::unique_ptr<ModelInstance> model;  // the last model that loaded
    Settings settings;
    FileWatch watch;
    // Why the files on disk do not load (the loader's line), while the last
    // good model stays on screen; empty when the model shown is current.
    std::string reload_problem;
    int reloads = 0;  // successful reloads
};

// Loads the model at `path` with the start settings. On failure the
// inspector holds no model and the error says why.
mdl::LoadError open_model(Inspector& in, const std::string& path, mdl::TextureUploader upload);

// Loads the files again into a fresh instance. On success the fresh model
// takes over with the settings carried over (carry_settings), and the one it
// replaces is handed back in `replaced` (its textures are the caller's to
// release); on failure the current model stays and reload_problem says why.
mdl::LoadError reload_model(Inspector& in, mdl::TextureUploader upload, std::unique_ptr<ModelInstance>& replaced);

}  // namespace inspect
