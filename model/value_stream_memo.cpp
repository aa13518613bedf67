/*
 * Gives the first position put in a block that block's slot and sends others to the hash table;
 * find looks in the same order.
 */
#include "model/value_stream_memo.h"

#include <cstdlib>

namespace mdl {

CheckpointTable::~CheckpointTable() { std::free(slots_); }

const std::int32_t* CheckpointTable::find(std::int64_t p) const {
    if (slots_) {
        const Slot& s = slots_[std::size_t(p / kCheckpointSpan)];
        // Positions 300 and 400 share slot 1; keys 301 and 401 tell them apart.
        if (s.key == std::uint32_t(p) + 1) return &s.value;
        if (s.key == 0) return nullptr;
    }
    return more_.find(p);
}

void CheckpointTable::put(std::int64_t p, std::int32_t value) {
    if (!slots_) {
        // calloc: the kernel's zero pages, made resident only where written.
        slots_ = static_cast<Slot*>(std::calloc(blocks_, sizeof(Slot)));
        if (!slots_) {
            // While slots_ stays null, find goes straight to more_, and the next put tries calloc
            // again.
            more_.put(p, value);
            return;
        }
    }
    Slot& s = slots_[std::size_t(p / kCheckpointSpan)];
    if (s.key == 0 || s.key == std::uint32_t(p) + 1) {
        s = {std::uint32_t(p) + 1, value};
    } else {
        more_.put(p, value);
    }
}

}  // namespace mdl
