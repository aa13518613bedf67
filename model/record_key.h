// A key for a record among records of one size at any offsets. Two arrays of
// such records share records only where their offsets agree modulo the
// record size, so the key puts that residue in its high 32 bits and the
// record's index (offset / size) in the low ones: the records of one class
// sort together, in file order, and consecutive records have consecutive
// keys. Offsets are int32 and not negative, so both halves fit.
#pragma once

#include <cstdint>

namespace mdl {

inline std::int64_t record_key(std::int64_t offset, std::int64_t record_size) {
    return ((offset % record_size) << 32) + offset / record_size;
}

inline std::int64_t record_offset(std::int64_t key, std::int64_t record_size) {
    return (key & 0xFFFFFFFF) * record_size + (key >> 32);
}

}  // namespace mdl
