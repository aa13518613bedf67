// The files the page was handed (picked, dropped or fetched), held by name
// in memory, and the loader's reader over them: the browser has no disk the
// loader could read.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/file_buffer.h"
#include "model/model_loader.h"

namespace web {

using PageFiles = std::map<std::string, mdl::FileBuffer>;

// Room for a file of `size` bytes under `name` (a path relative to the page,
// folders separated by '/'), to be filled by the caller; replaces a file of
// the same name.
std::uint8_t* add_file(PageFiles& files, const std::string& name, std::size_t size);

// The loader's hook: a name that was not handed over cannot be opened.
mdl::FileReader page_reader(PageFiles& files);

// The main model among the files: a ".mdl" file that is no other file's
// texture or sequence-group companion by the loader's own names. Several
// candidates: the first by name; none: empty.
std::string main_file(const PageFiles& files);

}  // namespace web
