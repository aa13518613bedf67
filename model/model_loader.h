// Reading a model and its companion files, with validation.
//
// Loading is written against two small hooks so that the whole path runs
// without a window or a disk: a FileReader supplies file contents by path, and
// a TextureUploader receives each texture of the file that supplies textures.
// Each hook is a function and a pointer of its own that the loader hands back
// to it (as cgltf's file callbacks carry user_data), so a hook keeps its state
// with its caller instead of in globals. The viewer passes the disk reader and
// the GL uploader (model/texture_upload.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/file_buffer.h"
#include "model/model_format.h"
#include "model/validate.h"

namespace mdl {

// Fills `out` with the file at `path`; false when it cannot be opened.
// A read that comes up short sets `short_read`, with out.size the bytes read
// and out.expected_size the bytes the file claimed.
using FileReadFn = bool (*)(void* user, const std::string& path, FileBuffer& out, bool& short_read);

// Receives one texture: its record, its palette indices and its 768-byte
// palette, and returns the texture object name it gave the texture. Called
// only for textures that validation accepted. The record is read-only: the
// names are kept beside the buffers (TextureNames), never written into them,
// so nothing validation checked can change after it checked it.
using TextureUploadFn = std::int32_t (*)(void* user, const std::uint8_t* texture_record, const std::uint8_t* pixels,
                                         const std::uint8_t* palette);

// Per texture record of the file that supplies textures: the name drawing
// binds. The uploaded texture's name, or without an upload the record's
// pixel_offset as the file holds it.
using TextureNames = std::vector<std::int32_t>;

// A hook and its own pointer. Built from a bare function (user null) where
// the hook needs no state; a null function is no hook (no upload).
struct FileReader {
    FileReadFn read = nullptr;
    void* user = nullptr;
    FileReader(FileReadFn fn = nullptr, void* hook_user = nullptr) : read(fn), user(hook_user) {}
};

struct TextureUploader {
    TextureUploadFn upload = nullptr;
    void* user = nullptr;
    TextureUploader(TextureUploadFn fn = nullptr, void* hook_user = nullptr) : upload(fn), user(hook_user) {}
    explicit operator bool() const { return upload != nullptr; }
};

// The disk reader; it keeps no state, `user` is unused.
bool read_disk_file(void* user, const std::string& path, FileBuffer& out, bool& short_read);

// Derived companion names: the last four characters of the path are replaced
// by the suffix (a path shorter than four characters is replaced whole).
std::string texture_file_name(const std::string& path);
std::string group_file_name(const std::string& path, int group);

enum class LoadStatus { ok, unable_to_open, invalid };

struct LoadError {
    LoadStatus status = LoadStatus::ok;
    std::string path;    // the file that could not be opened or that is invalid
    std::string reason;  // for invalid files: what is wrong, in a modeller's words
    Reason id = Reason::none;  // for invalid files: which rule the file breaks

    explicit operator bool() const { return status != LoadStatus::ok; }
    // The line the viewer prints: "unable to open %s\n" or "invalid model file %s: %s\n".
    std::string message() const;
};

// The buffers of one loaded model.
struct ModelFiles {
    FileBuffer main;
    FileBuffer texture_file;  // empty unless the main file's texture_count is 0
    FileBuffer groups[kMaxGroups];  // entry 0 unused: group 0 is the main file
    TextureNames texture_names;  // of the texture file when it is used, else of the main file
    bool uses_texture_file = false;
};

// Reads one main or texture file whole, validates the records of that file
// that do not depend on other files (for a texture file: its textures and
// skin table), then hands each texture to `upload` in array order when the
// header's texture_offset is not 0, and fills `names` for the file's texture
// records. `upload` may be empty (no upload).
LoadError read_model_file(const std::string& path, FileReader reader, TextureUploader upload,
                          FileBuffer& out, TextureNames& names);

// Reads one sequence-group file whole; nothing in it is interpreted here.
LoadError read_group_file(const std::string& path, FileReader reader, FileBuffer& out);

// The whole loading sequence: the main file, then the texture file when the
// main file's texture_count is 0, then group files 1 .. group_count - 1 in
// increasing order; then the checks that span files (skins against the
// texture source, animation streams against their group buffers). Stops at
// the first failure.
LoadError load_model_files(const std::string& path, FileReader reader, TextureUploader upload,
                           ModelFiles& out);

}  // namespace mdl
