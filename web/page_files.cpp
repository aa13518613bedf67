/*
 * Stores files by name, serves them to the loader and picks the model to open. The caller fills
 * the bytes add_file returns before a reader serves them. Lookups match names exactly, case
 * included.
 */
#include "web/page_files.h"

#include <cstring>

#include "model/model_format.h"

namespace web {

std::uint8_t* add_file(PageFiles& files, const std::string& name, std::size_t size) {
    mdl::FileBuffer& b = files[name];
    b = mdl::FileBuffer{};
    // The zeroed padding lies past the file's bytes and is not counted in size.
    b.storage.resize(size + mdl::kTailPadding);
    std::memset(b.storage.data() + size, 0, mdl::kTailPadding);
    b.size = size;
    return b.data();
}

// The reader keeps the map's address, so the map must outlive it.
mdl::FileReader page_reader(PageFiles& files) {
    return mdl::FileReader{[](void* user, const std::string& path, mdl::FileBuffer& out, bool& short_read) {
                               const PageFiles& f = *static_cast<const PageFiles*>(user);
                               const auto it = f.find(path);
                               if (it == f.end()) return false;
                               out = mdl::make_file_buffer(it->second.data(), it->second.size);
                               short_read = false;
                               return true;
                           },
                           &files};
}

namespace {

bool ends_with_mdl(const std::string& name) {
    // For a shorter name, size() - 4 would wrap and substr would throw.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".mdl";
}

}  // namespace

std::string main_file(const PageFiles& files) {
    // Collected in full first, because a companion may sort before its main file.
    std::map<std::string, bool> companion;
    for (const auto& [name, bytes] : files) {
        companion[mdl::texture_file_name(name)] = true;
        for (int g = 1; g < mdl::kMaxGroups; ++g) companion[mdl::group_file_name(name, g)] = true;
    }
    for (const auto& [name, bytes] : files) {
        if (ends_with_mdl(name) && !companion.count(name)) return name;
    }
    return {};
}

}  // namespace web
