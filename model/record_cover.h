// Arrays of records of one size at any offsets: which records of an array no
// earlier array held. Two arrays share records only where their offsets agree
// modulo the record size, so each such class keeps its own runs of record
// indices, merged as arrays arrive. An add costs a logarithm of the runs plus
// the records it finds new, so visiting the distinct records of many
// overlapping arrays follows the number of records, not of arrays times
// their lengths.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

#include "model/record_key.h"

namespace mdl {

class RecordCover {
public:
    explicit RecordCover(std::int64_t record_size) : size_(record_size) {}

    // Calls visit(offset) for each record of the `count` records at `offset`
    // (inside the file) that no earlier add covered, in increasing offset,
    // until visit returns true; returns whether it did.
    template <class Visit>
    bool add(std::int64_t offset, std::int64_t count, Visit visit) {
        if (count <= 0) return false;
        const std::int64_t lo = record_key(offset, size_), hi = lo + count;
        const auto visit_keys = [&](std::int64_t from, std::int64_t to) {
            for (std::int64_t k = from; k < to; ++k) {
                if (visit(record_offset(k, size_))) return true;
            }
            return false;
        };
        std::int64_t next = lo, start = lo, end = hi;
        auto it = runs_.upper_bound(lo);
        if (it != runs_.begin() && std::prev(it)->second >= lo) --it;
        // Runs of other classes lie below the class's first key or above hi.
        while (it != runs_.end() && it->first <= hi) {
            if (visit_keys(next, it->first)) return true;
            next = std::max(next, it->second);
            start = std::min(start, it->first);
            end = std::max(end, it->second);
            it = runs_.erase(it);
        }
        if (visit_keys(next, hi)) return true;
        runs_.emplace(start, end);
        return false;
    }

private:
    std::int64_t size_;
    std::map<std::int64_t, std::int64_t> runs_;  // first record_key -> one past the last
};

}  // namespace mdl
