// What the loading benchmarks share: a folder for the models they write, the
// load they time (read and validation, no texture upload) and the median of
// their rounds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/model_loader.h"

// A fresh folder under $TMPDIR (or /tmp) named after the benchmark; an empty
// path, with the reason printed, when it cannot be made.
inline std::filesystem::path make_bench_dir(const char* program) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/penwick-" + program + "-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::perror((std::string(program) + ": mkdtemp").c_str());
        return {};
    }
    return templ;
}

// Loads the model at `path` with its companions through the viewer's loader,
// without uploading textures; a refusal is printed.
inline bool load_without_upload(const std::string& path, const char* program) {
    mdl::ModelFiles files;
    const mdl::LoadError e = mdl::load_model_files(path, mdl::read_disk_file, nullptr, files);
    if (e) std::fprintf(stderr, "%s: %s", program, e.message().c_str());
    return !e;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
