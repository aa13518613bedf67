// The files that showed faults of the core, made with the model writer. Each
// regression test loads its own, and the catalogue carries them all, so the
// mutation test damages them and the fuzz target starts from them.
#pragma once

#include "tools/model_writer/model_writer.h"

namespace faults {

// Texture record 0 lies over the header so that its pixel_offset field is
// the header's texture_offset: storing the first name there moved the
// texture array, and the second upload took a record nobody had checked.
// No bones and no body parts, so the records over the header's tail and the
// first sequence fall on bytes nothing else reads.
model_writer::Files texture_array_over_the_header();

// A texture record whose pixel_offset field is a field validation checked:
// a submodel's vertex_count (0, with vertices far outside the file), or the
// header's body_part_count (0, with no body part array). Storing the name
// there turned the checked 0 into 1.
model_writer::Files texture_over_vertex_count();
model_writer::Files texture_over_body_part_count();

// Body parts whose submodel arrays overlap without being equal, over
// submodels whose mesh arrays overlap without being equal: part p names
// submodels p .. p + submodels_per_part - 1 of one array, submodel s meshes
// s .. s + meshes_per_submodel - 1 of one mesh array. Walking every array in
// full takes time of parts x submodels x meshes.
model_writer::Files overlapping_arrays(int parts, int submodels_per_part, int meshes_per_submodel);

// One command stream whose every entry is `strip`, a strip of that many
// vertex groups, `strides` strips long and closed by zeros, read from every
// entry of its first strip by a mesh of its own: the streams cover the same
// bytes on chains of strips that never meet. Vertices and normals number
// strip + 1, so every index is valid.
model_writer::Files command_chains(int strip, int strides);

// No body parts, and body_part_offset 0: the header's unread bytes there
// look like a part of one submodel whose divisor is `divisor`. Nothing may
// read that part (there is none).
model_writer::Files part_in_the_header(int divisor);

}  // namespace faults
