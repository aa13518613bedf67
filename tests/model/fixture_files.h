// Model files for the loader tests: built by the model writer and served
// either from memory (through a recording FileReader) or from a temp folder.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/model_loader.h"
#include "tests/support/fixture_models.h"
#include "tests/support/temp_dir.h"
#include "tools/model_writer/model_writer.h"

namespace fixture {

// In-memory files by path, and the paths read in order.
struct MemoryFiles {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> reads;
};

// The reader hook over the MemoryFiles that `user` points to.
inline bool read_memory(void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
    MemoryFiles& m = *static_cast<MemoryFiles*>(user);
    m.reads.push_back(path);
    short_read = false;
    auto it = m.files.find(path);
    if (it == m.files.end()) return false;
    out = mdl::make_file_buffer(it->second.data(), it->second.size());
    return true;
}

// The files that serve() puts up, and the reader over them.
inline MemoryFiles served;
inline std::map<std::string, std::vector<std::uint8_t>>& files = served.files;
inline std::vector<std::string>& reads = served.reads;
inline const mdl::FileReader memory_reader{read_memory, &served};

// Puts a built model under `path` with its companions, named as the loader
// derives them; clears earlier files and the read log.
inline void serve(const model_writer::Files& built, const std::string& path) {
    files.clear();
    reads.clear();
    files[path] = built.main;
    if (!built.textures.empty()) files[mdl::texture_file_name(path)] = built.textures;
    for (std::size_t g = 1; g < built.groups.size(); ++g) files[mdl::group_file_name(path, int(g))] = built.groups[g];
}

// The shared builders (tests/support/fixture_models.h).
using testmodels::solid_texture;
using testmodels::triangle_part;

// One bone, one one-frame sequence: the smallest model the loader accepts.
inline model_writer::Model minimal_model() { return testmodels::one_bone_model({}, "idle"); }

}  // namespace fixture
