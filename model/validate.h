// Checks of every count, offset and index that loading, pose evaluation and
// drawing will read, so that those run unchecked. Each check returns an empty
// string when the file is sound, otherwise one sentence naming the record,
// the field and the value.
#pragma once

#include <string>

#include "model/file_buffer.h"

namespace mdl {

// Any main or texture file: large enough for the header.
std::string check_header_size(const FileBuffer& file);

// The records of the main file that do not depend on other files: bones,
// controllers, sequences, groups, body parts, submodels, meshes and their
// command streams.
std::string check_main_file(const FileBuffer& main);

// What the texture step reads: each texture record, its pixels and palette,
// when the header's texture_offset is not 0.
std::string check_uploaded_textures(const FileBuffer& file);

// The file that supplies textures and skins, as drawing reads it: texture
// sizes and the skin table. `main` tells whether any mesh needs a skin.
std::string check_texture_source(const FileBuffer& textures, const FileBuffer& main);

// Every mesh's skin_ref against the texture source's skin_slot_count.
std::string check_skin_refs(const FileBuffer& main, const FileBuffer& textures);

// Animation data of every sequence against the buffer of its group.
struct AnimFault {
    int group = 0;       // the group whose buffer holds the fault (0: the main file)
    std::string reason;  // empty when sound
};
AnimFault check_animations(const FileBuffer& main, const FileBuffer groups[]);

}  // namespace mdl
