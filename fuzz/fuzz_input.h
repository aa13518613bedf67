// The fuzz target's input: a model's main file and its companions in one
// byte string, each file after the first preceded by a separator. The files
// are, in order: the main file, the texture file, then group files 1, 2, ...
// A file the input does not reach cannot be opened; an empty one is a file
// of no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/model_writer/model_writer.h"

namespace fuzz_input {

// Eight bytes that no record of the format lays out: a dictionary entry too.
constexpr std::string_view kSeparator{"\xff\xfePWKNXT", 8};

// The main file, the texture file and group files 1 to 31.
constexpr std::size_t kMaxFiles = 33;

std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size);

// The input that serves `files` as the loader reads them: a model whose
// groups are in the main file and whose textures are too is its main file
// alone.
std::vector<std::uint8_t> join(const model_writer::Files& files);

}  // namespace fuzz_input
