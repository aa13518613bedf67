// libFuzzer target over the whole path: loading with its companions through
// the loader's reader hook, texture upload, and then the sweep of every
// setting through pose, lighting and drawing into the recording GL layer.
//
// Beyond the sanitizers, each run checks what must hold for every input:
// a refused file gives the viewer's message; a loaded model's buffers hold
// exactly its files' bytes, after loading and after the sweep (nothing
// written after validation may change what it checked); and GL was called in
// a legal order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/recording_gl.h"
#include "model/model_loader.h"
#include "model/texture_upload.h"
#include "pose/model_instance.h"
#include "render/draw_context.h"
#include "tests/support/model_sweep.h"

namespace {

const std::string kMain = "f.mdl";

using Inputs = std::vector<std::string_view>;

// The input's files (`user` points to them) by the names the loader derives.
bool read_input(void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
    const Inputs& inputs = *static_cast<const Inputs*>(user);
    short_read = false;
    std::size_t index = SIZE_MAX;  // no such file
    if (path == kMain) {
        index = 0;
    } else if (path == mdl::texture_file_name(kMain)) {
        index = 1;
    } else {
        for (int g = 1; g < mdl::kMaxGroups; ++g) {
            if (path == mdl::group_file_name(kMain, g)) index = std::size_t(g) + 1;
        }
    }
    if (index >= inputs.size()) return false;
    const std::string_view bytes = inputs[index];
    out = mdl::make_file_buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_model: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

bool same(const mdl::FileBuffer& b, std::string_view bytes) {
    return b.size == bytes.size() && std::memcmp(b.data(), bytes.data(), bytes.size()) == 0;
}

// Loading, upload, pose and drawing write nothing into the file buffers:
// each still holds its file's bytes, so nothing validation checked can have
// changed after it checked it.
void check_unchanged(const ModelInstance& m, const Inputs& inputs, const char* after) {
    bool ok = same(m.header, inputs[0]);
    if (!m.texture_file.empty()) ok = ok && same(m.texture_file, inputs[1]);
    for (int g = 1; g < mdl::kMaxGroups; ++g) {
        if (!m.group_data[g].empty()) ok = ok && same(m.group_data[g], inputs[std::size_t(g) + 1]);
    }
    if (!ok) fail(std::string("a file buffer no longer holds its file's bytes after ") + after);
}

volatile std::uint64_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Inputs inputs = fuzz_input::split(data, size);
    // Names from 1 for every input, as for the viewer's one load.
    mdl::GlTextureUploader uploader;
    ModelInstance m;
    const mdl::LoadError err =
        m.load_with(kMain, mdl::FileReader{read_input, &inputs}, mdl::gl_texture_uploader(uploader));
    if (const std::string fault = recording_gl::take_fault(); !fault.empty()) fail("texture upload: " + fault);
    if (err) {
        const std::string message = err.message();
        const bool known = (err.status == mdl::LoadStatus::invalid && message.starts_with("invalid model file ")) ||
                           (err.status == mdl::LoadStatus::unable_to_open && message.starts_with("unable to open "));
        if (!known || message.back() != '\n') fail("unexpected failure message: " + message);
        return 0;
    }
    check_unchanged(m, inputs, "loading");
    // One drawing context for every input, as the viewer keeps one.
    static const auto dc = std::make_unique<DrawContext>();
    sink = sweep::run(m, *dc) ^ recording_gl::checksum();
    if (const std::string fault = recording_gl::take_fault(); !fault.empty()) fail("drawing: " + fault);
    check_unchanged(m, inputs, "the sweep");
    return 0;
}
