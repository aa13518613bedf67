// What the walks over animation value streams remember, so that streams
// that share runs (channels that share a stream, a stream that runs on into
// the next) are not walked again: the reach at every run of the sequence
// being checked (StreamWindow), and at checkpoints, the runs where a stream
// crosses a kCheckpointSpan boundary of the buffer (CheckpointTable). A walk
// that joins a stream walked before goes on at most one span to the next
// remembered run, so no run is walked more than a bounded number of times,
// while memory stays a small fraction of the file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mdl {

constexpr std::int64_t kCheckpointSpan = 256;

// True when the entry [at, next) crosses a kCheckpointSpan boundary.
inline bool crosses_checkpoint(std::int64_t at, std::int64_t next) {
    return at / kCheckpointSpan != next / kCheckpointSpan;
}

// A value per buffer position in one open-addressing array: no node per
// entry, a few bytes each. Positions are below 2^32 (offsets are int32 and
// a start at most 64 KiB past one).
template <class Value>
class PositionTable {
public:
    const Value* find(std::int64_t position) const {
        if (keys_.empty()) return nullptr;
        const std::uint32_t key = std::uint32_t(position) + 1;
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            if (keys_[i] == key) return &values_[i];
            if (keys_[i] == 0) return nullptr;
        }
    }
    void put(std::int64_t position, const Value& value) {
        if (2 * (count_ + 1) > keys_.size()) grow();
        const std::uint32_t key = std::uint32_t(position) + 1;
        std::size_t i = slot(key);
        while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
        if (keys_[i] == 0) ++count_;
        keys_[i] = key;
        values_[i] = value;
    }
    // Room for `entries` without growing.
    void reserve(std::size_t entries) {
        if (2 * entries > keys_.size()) rehash(2 * entries);
    }
    std::size_t size() const { return count_; }

private:
    std::size_t slot(std::uint32_t key) const { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
    void grow() { rehash(keys_.empty() ? 64 : 2 * keys_.size()); }
    void rehash(std::size_t want) {
        std::size_t cap = 64;
        while (cap < want) cap *= 2;
        std::vector<std::uint32_t> keys(cap, 0);
        std::vector<Value> values(cap);
        keys.swap(keys_);
        values.swap(values_);
        mask_ = cap - 1;
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != 0) put(std::int64_t(keys[i] - 1), values[i]);
        }
    }

    std::vector<std::uint32_t> keys_;  // position + 1; 0 marks a free slot
    std::vector<Value> values_;
    std::size_t mask_ = 0, count_ = 0;
};

// Dense memory of the reach at every position of one span of a buffer: the
// animation arrays of one sequence and the streams they start. Each walk in
// the span writes, at the run headers it passes up to the sequence's highest
// stream start, its own number and the frames it covered before them; the
// walk's reach less those frames is the reach there. Numbers of walks before
// the current focus count for nothing, so moving on costs nothing. One
// window serves every walker of a validation pass, one sequence at a time.
struct StreamWindow {
    // A sequence's starts lie within 4 arrays of 128 channel records and a
    // 16-bit channel offset past the last of them.
    static constexpr std::int64_t kSpan = 4 * 128 * 12 + 65536;
    struct Entry {
        std::uint32_t walk;   // the walk that passed the position
        std::int32_t before;  // frames that walk covered before it
    };
    struct Free {
        void operator()(Entry* p) const { std::free(p); }
    };
    // kSpan entries per position, side by side: a look-up reads one line.
    // From calloc, so positions no walk marks stay the kernel's zero pages:
    // a file whose sequences hold a few streams touches a few pages of it.
    std::unique_ptr<Entry[], Free> at;
    std::vector<std::int64_t> reach;  // per walk of this focus, from `first` on
    std::uint32_t first = 1;          // number of the focus's first walk
    std::int64_t lo = 0;
    const void* owner = nullptr;
};

// The reach at checkpoint runs: one slot per kCheckpointSpan block of the
// buffer, indexed by the block of the run's header, so walks that move
// through the file touch it in order; a second chain through the same block
// goes to a small table. Slots are taken from zeroed memory only where walks
// pass.
class CheckpointTable {
public:
    explicit CheckpointTable(std::size_t buffer_size) : blocks_(buffer_size / kCheckpointSpan + 1) {}
    ~CheckpointTable();
    CheckpointTable(const CheckpointTable&) = delete;
    CheckpointTable& operator=(const CheckpointTable&) = delete;

    const std::int32_t* find(std::int64_t p) const;
    void put(std::int64_t p, std::int32_t value);

private:
    struct Slot {
        std::uint32_t key;  // position + 1; 0: free
        std::int32_t value;
    };
    std::size_t blocks_;
    Slot* slots_ = nullptr;  // blocks_ slots, allocated at the first put
    PositionTable<std::int32_t> more_;
};

}  // namespace mdl
