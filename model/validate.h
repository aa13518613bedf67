// Checks of every count, offset and index that loading, pose evaluation and
// drawing will read, so that those run unchecked. Each check returns an empty
// Fault when the file is sound, otherwise the reason (a stable identifier),
// the record it concerns and the values that the reason's sentence names.
// Nothing is formatted unless a check fails: describe() builds the sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/file_buffer.h"

namespace mdl {

// Why a file is refused. Each reason has one sentence template, in the table
// of fault_message.cpp; {field} and {other} stand for the fault's two names, {0}
// to {3} for its numbers.
enum class Reason : std::uint8_t {
    none,
    short_read,                // read {0} of its {1} bytes
    changed_while_read,        // it kept changing while it was read ({0} reads)
    header_too_small,          // the file is {0} bytes long, too small for the {1}-byte header
    negative,                  // {field} {0} is negative
    count_out_of_range,        // {field} {0} is not 0 to {1}
    not_above_zero,            // {field} {0} is not above 0
    array_outside_file,        // {field} ({0} x {1} bytes at offset {2}) does not lie inside the file of {3} bytes
    pixels_outside_file,       // pixels and palette ({0} bytes at offset {1}) do not lie inside the file of {2} bytes
    no_sequences,              // a model with no sequences (sequence_count {0})
    fps_not_finite,            // fps is not a finite number
    parent_not_earlier,        // parent {0} is not -1 or an earlier bone
    controller_slot_invalid,   // controller_slot of channel {0} is {1}, not -1 or a controller index ...
    index_not_below,           // {field} {0} is not below {other} {1}
    bone_index_not_below,      // {field} {0} has bone {1}, not below bone_count {2}
    too_many_normals,          // the normal_count of its meshes add up to more than {0}
    commands_past_end,         // the command stream at offset {0} runs past the end of the file of {1} bytes ...
    command_index_negative,    // {field} index {0} in the command stream is negative
    command_index_not_below,   // {field} index {0} in the command stream is not below its {field} count {1}
    no_skins_for_meshes,       // {field} is 0, but the model has meshes to skin
    skin_texture_size,         // texture {0} has {field} {1}, not above 0
    animations_outside_file,   // its {0} animation arrays of {1} bones at offset {2} do not lie inside {other} ...
    stream_past_end,           // the value stream at offset {0} runs past the end of {other} of {1} bytes at ...
};
constexpr int kReasonCount = int(Reason::stream_past_end) + 1;

// The sentence template of a reason.
const char* reason_template(Reason reason);

// The record a fault concerns, named at the start of the message ("body
// part 0, submodel 2, mesh 1: ..."); `file` names none.
struct FaultPlace {
    enum class Kind : std::uint8_t {
        file, bone, controller, sequence, channel, texture, skin_entry, body_part, submodel, mesh
    };
    Kind kind = Kind::file;
    std::int64_t index[4] = {};  // bone, controller, texture: [0]; sequence: [0]; channel: sequence, animation,
                                 // bone, channel; skin entry: family, slot; part, submodel, mesh: their indices
    const char* name = nullptr;  // a sequence's name bytes, in the file buffer (not NUL-terminated at 32)
    std::size_t name_size = 0;
};

struct Fault {
    Reason reason = Reason::none;
    FaultPlace place;
    const char* field = "";
    const char* other = "";
    std::int64_t value[4] = {};

    explicit operator bool() const { return reason != Reason::none; }
};

// The message of a fault: its place, if any, then the reason's sentence.
std::string describe(const Fault& fault);

// How many body part, submodel and mesh records the checks of a sound file
// visited, how many run headers the animation checks stepped over, and how
// many command entries, vertex groups and table blocks the command checks
// read, so that a test can bound the work by the size of the file instead of
// by a clock.
struct ValidationWork {
    std::int64_t records = 0;
    std::int64_t runs = 0;
    std::int64_t command_reads = 0;
};

// Any main or texture file: large enough for the header.
Fault check_header_size(const FileBuffer& file);

// The records of the main file that do not depend on other files: bones,
// controllers, sequences, groups, body parts, submodels, meshes and their
// command streams.
Fault check_main_file(const FileBuffer& main, ValidationWork* work = nullptr);

// What the texture step reads: each texture record, its pixels and palette,
// when the header's texture_offset is not 0.
Fault check_uploaded_textures(const FileBuffer& file);

// The file that supplies textures and skins, as drawing reads it: texture
// sizes and the skin table. `main` tells whether any mesh needs a skin.
Fault check_texture_source(const FileBuffer& textures, const FileBuffer& main);

// Every mesh's skin_ref against the texture source's skin_slot_count.
Fault check_skin_refs(const FileBuffer& main, const FileBuffer& textures, ValidationWork* work = nullptr);

// Animation data of every sequence against the buffer of its group.
struct AnimFault {
    int group = 0;  // the group whose buffer holds the fault (0: the main file)
    Fault fault;    // empty when sound
};
AnimFault check_animations(const FileBuffer& main, const FileBuffer groups[], ValidationWork* work = nullptr);

}  // namespace mdl
