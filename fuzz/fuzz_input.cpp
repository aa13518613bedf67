/*
 * Splits one byte string into a model's files at each separator and joins files back into such a
 * string. A part's position alone tells which file it is, so both directions must keep the same
 * order.
 */
#include "fuzz/fuzz_input.h"

namespace fuzz_input {

// Always returns at least one part, empty for empty input. The views point into `data`, which must
// outlive them.
std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> files;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // Stops one short of kMaxFiles, so the last part takes the whole remainder, further separators
    // included.
    while (files.size() + 1 < kMaxFiles) {
        const std::size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) break;
        files.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    files.push_back(rest);
    return files;
}

std::vector<std::uint8_t> join(const model_writer::Files& files) {
    std::vector<const std::vector<std::uint8_t>*> parts{&files.main};
    // An empty texture part still goes in when groups follow; without it group 1 would slide from
    // part 2 to part 1.
    if (!files.textures.empty() || files.groups.size() > 1) parts.push_back(&files.textures);
    for (std::size_t g = 1; g < files.groups.size(); ++g) parts.push_back(&files.groups[g]);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.insert(out.end(), kSeparator.begin(), kSeparator.end());
        out.insert(out.end(), parts[i]->begin(), parts[i]->end());
    }
    return out;
}

}  // namespace fuzz_input
