// Rules about a model that several programs need, each in one place: the
// viewer, validation, pose evaluation and the tools call these, so a fix to
// one (a 64-bit product, group record 0) reaches them all.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/file_buffer.h"
#include "model/model_format.h"

namespace mdl {

// True when `count` records of `size` bytes at `offset` lie inside the file:
// the bound every array a file names is held to. In 64 bits, so neither the
// product nor the sum can wrap; an empty array lies inside wherever it is.
inline bool lies_inside(const FileBuffer& f, std::int64_t offset, std::int64_t count, std::int64_t size) {
    if (count < 0 || offset < 0) return false;
    if (count == 0) return true;
    // Every record is at least a byte: a count beyond the file cannot fit,
    // and stopping here keeps the product small.
    if (count > static_cast<std::int64_t>(f.size)) return false;
    return offset + count * size <= static_cast<std::int64_t>(f.size);
}

// The bodies one body part spans: its submodel count times its divisor, in
// 64 bits (validation bounds each factor, not their product).
inline std::int64_t part_body_span(BodyPartRecord part) {
    return std::int64_t(part.submodel_count()) * part.body_divisor();
}

// The submodel of `part` that body number `body` selects. The body number is
// mixed-radix: the part's digit is body / divisor modulo its submodel count.
// A negative body (set_body takes any value) is folded into range rather
// than indexing before the submodel array. `part` holds validated counts.
inline std::int32_t part_submodel(BodyPartRecord part, std::int32_t body) {
    const std::int32_t count = part.submodel_count();
    std::int32_t index = (body / part.body_divisor()) % count;
    if (index < 0) index += count;
    return index;
}

// The number of bodies the viewer steps through: the span of the last body
// part, 0 for a model without body parts. `main_file` holds validated records.
inline std::int64_t body_count(const std::uint8_t* main_file) {
    const ModelHeader h{main_file};
    if (h.body_part_count() <= 0) return 0;
    return part_body_span(BodyPartRecord{main_file + h.body_part_offset() +
                                         std::size_t(h.body_part_count() - 1) * BodyPartRecord::kSize});
}

// Where sequence `s`'s animation arrays start: a byte offset into the buffer
// of its group, the main file for group 0 and group file s.group() otherwise.
// Main-file sequences are found through group record 0, which is read also
// when group_count is 0; that record must lie inside `main_file`.
inline std::int64_t sequence_anim_start(const std::uint8_t* main_file, SequenceRecord s) {
    std::int64_t at = s.anim_offset();
    if (s.group() == 0) {
        const ModelHeader h{main_file};
        at += GroupRecord{main_file + h.group_offset()}.data_offset();
    }
    return at;
}

// How many animation arrays a sequence stores for pose evaluation to blend:
// 4 for a blend_count of 4; 2 for 2, 3 or more than 4 (only the first two
// are blended); otherwise 1.
inline int sequence_animation_count(SequenceRecord s) {
    const std::int32_t blends = s.blend_count();
    return blends == 4 ? 4 : blends > 1 ? 2 : 1;
}

// The name a record holds (bone, sequence, body part, submodel, texture): its
// bytes up to the first NUL, all of the field when the name fills it without
// one. A view into the file's buffer.
template <class Record>
std::string_view record_name(Record r) {
    const char* bytes = r.name_bytes();
    const void* nul = std::memchr(bytes, 0, Record::kNameSize);
    return std::string_view(bytes, nul ? std::size_t(static_cast<const char*>(nul) - bytes) : Record::kNameSize);
}

inline std::string_view sequence_name(SequenceRecord s) { return record_name(s); }

}  // namespace mdl
