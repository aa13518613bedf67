/*
 * Loads a model and looks up its sequences; find_sequence turns a user's key into the index that
 * the name and length lookups take without checking its range.
 */
#include "tools/common/viewer_setup.h"

#include <cstdio>
#include <cstring>

#include "model/model_rules.h"
#include "tools/common/cli_numbers.h"

namespace tools {

bool load_like_viewer(ModelInstance& m, const std::string& path, mdl::TextureUploader upload) {
    mdl::LoadError err = m.load_with(path, mdl::read_disk_file, upload);
    if (!err) return true;
    // fputs adds no newline, so the loader's text goes out exactly as it stands.
    std::fputs(err.message().c_str(), stdout);
    std::fflush(stdout);
    return false;
}

std::string sequence_name_at(const ModelInstance& m, int index) {
    return std::string(mdl::sequence_name(m.sequence_record(index)));
}

std::int32_t sequence_length_ms_at(ModelInstance& m, int index) {
    const std::int32_t current = m.sequence;
    m.sequence = index;
    const std::int32_t ms = m.sequence_length_ms();
    m.sequence = current;
    return ms;
}

int find_sequence(const ModelInstance& m, const std::string& key) {
    const int count = m.sequence_total();
    int index = 0;
    // A key that parses as a number is never tried as a name: with 5 sequences, "7" gives -1 even
    // if one is called "7".
    if (parse_int(key.c_str(), index)) return index >= 0 && index < count ? index : -1;
    for (int i = 0; i < count; ++i) {
        // When names repeat, the lowest index wins.
        if (sequence_name_at(m, i) == key) return i;
    }
    return -1;
}

}  // namespace tools
