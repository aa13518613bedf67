#include "model/model_loader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/model_format.h"
#include "model/model_rules.h"
#include "model/validate.h"

namespace mdl {

bool read_disk_file(void* /*user*/, const std::string& path, FileBuffer& out, bool& short_read) {
    const DiskRead r = read_disk_bytes(path, out);
    short_read = r == DiskRead::short_read || r == DiskRead::kept_changing;
    return r != DiskRead::unable_to_open;
}

// The suffix replaces the last four characters whatever they are; a shorter
// path is replaced whole. No fixed-size buffer: any length works.
static std::string with_suffix(const std::string& path, const std::string& suffix) {
    std::string stem = path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
    return stem + suffix;
}

std::string texture_file_name(const std::string& path) { return with_suffix(path, "T.mdl"); }

std::string group_file_name(const std::string& path, int group) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%02d.mdl", group);
    return with_suffix(path, suffix);
}

std::string LoadError::message() const {
    switch (status) {
        case LoadStatus::ok:
            return std::string();
        case LoadStatus::unable_to_open:
            return "unable to open " + path + "\n";
        case LoadStatus::invalid:
            return "invalid model file " + path + ": " + reason + "\n";
    }
    return std::string();
}

namespace {

LoadError invalid(const std::string& path, const Fault& fault) {
    LoadError e;
    e.status = LoadStatus::invalid;
    e.path = path;
    e.reason = describe(fault);
    e.id = fault.reason;
    return e;
}

// Opens and reads one file whole; a file that cannot be opened or that reads
// short is an error.
LoadError read_whole(const std::string& path, FileReader reader, FileBuffer& out) {
    bool short_read = false;
    out = FileBuffer{};
    if (!reader.read(reader.user, path, out, short_read)) {
        LoadError e;
        e.status = LoadStatus::unable_to_open;
        e.path = path;
        return e;
    }
    if (short_read) {
        Fault f;
        if (out.changing_reads > 0) {
            // Every read saw the file change: none holds one version of it.
            f.reason = Reason::changed_while_read;
            f.value[0] = out.changing_reads;
        } else {
            f.reason = Reason::short_read;
            f.value[0] = std::int64_t(out.size);
            f.value[1] = std::int64_t(out.expected_size);
        }
        return invalid(path, f);
    }
    // Whatever the reader did, the bytes past the file are zeros: the
    // successor read past a file's last stream must read 0.
    if (out.storage.size() < out.size + kTailPadding) out.storage.resize(out.size + kTailPadding);
    auto tail = out.storage.begin() + std::ptrdiff_t(out.size);
    std::fill(tail, tail + std::ptrdiff_t(kTailPadding), std::uint8_t(0));
    return LoadError{};
}

LoadError as_error(const std::string& path, const Fault& fault) {
    return fault ? invalid(path, fault) : LoadError{};
}

// The texture step of a main or texture file: textures are validated before
// any of them reaches the uploader. The names go into `names`, not into the
// records: a record may lie over fields that validation has already checked
// (the header's, a submodel's), and the file's bytes must stay as checked.
LoadError upload_file_textures(const std::string& path, TextureUploader upload, const FileBuffer& file,
                               TextureNames& names) {
    names.clear();
    if (LoadError e = as_error(path, check_uploaded_textures(file))) return e;
    // The array is read from the header once: it is the array validation
    // checked.
    const ModelHeader h{file.data()};
    const std::int64_t offset = h.texture_offset(), count = h.texture_count();
    // Drawing reads the records only when they lie inside the file (it is
    // refused otherwise); without an upload it binds what pixel_offset holds.
    if (count <= 0 || !lies_inside(file, offset, count, TextureRecord::kSize)) return LoadError{};
    names.resize(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* record = file.data() + offset + i * std::int64_t(TextureRecord::kSize);
        const TextureRecord t{record};
        names[std::size_t(i)] = t.pixel_offset();
        if (!upload || offset == 0) continue;
        const std::uint8_t* pixels = file.data() + t.pixel_offset();
        const std::uint8_t* palette = pixels + std::size_t(t.width()) * std::size_t(t.height());
        names[std::size_t(i)] = upload.upload(upload.user, record, pixels, palette);
    }
    return LoadError{};
}

}  // namespace

LoadError read_model_file(const std::string& path, FileReader reader, TextureUploader upload, FileBuffer& out,
                          TextureNames& names) {
    if (LoadError e = read_whole(path, reader, out)) return e;
    if (LoadError e = as_error(path, check_header_size(out))) return e;
    return upload_file_textures(path, upload, out, names);
}

LoadError read_group_file(const std::string& path, FileReader reader, FileBuffer& out) {
    return read_whole(path, reader, out);
}

LoadError load_model_files(const std::string& path, FileReader reader, TextureUploader upload, ModelFiles& out) {
    // The main file's own records are checked before its textures are
    // uploaded and before any companion is opened.
    if (LoadError e = read_whole(path, reader, out.main)) return e;
    if (LoadError e = as_error(path, check_header_size(out.main))) return e;
    if (LoadError e = as_error(path, check_main_file(out.main))) return e;
    if (LoadError e = upload_file_textures(path, upload, out.main, out.texture_names)) return e;

    ModelHeader h{out.main.data()};
    std::string texture_path = path;
    out.uses_texture_file = h.texture_count() == 0;
    if (out.uses_texture_file) {
        texture_path = texture_file_name(path);
        if (LoadError e = read_model_file(texture_path, reader, upload, out.texture_file, out.texture_names)) return e;
    }
    for (std::int32_t g = 1; g < h.group_count(); ++g) {
        if (LoadError e = read_group_file(group_file_name(path, g), reader, out.groups[g])) return e;
    }

    const FileBuffer& textures = out.uses_texture_file ? out.texture_file : out.main;
    if (LoadError e = as_error(texture_path, check_texture_source(textures, out.main))) return e;
    if (LoadError e = as_error(path, check_skin_refs(out.main, textures))) return e;
    const AnimFault anim = check_animations(out.main, out.groups);
    if (anim.fault) return invalid(anim.group == 0 ? path : group_file_name(path, anim.group), anim.fault);
    return LoadError{};
}

}  // namespace mdl
