// Walks over the two kinds of stream a file holds, for validation: mesh
// command streams and run-length animation value streams. Streams may share
// entries (meshes that share commands, channels that share runs, a stream
// that runs on into the next), so the walks share what they learn and the
// work follows the size of the file.
//
// For value streams what is remembered is kept flat and small: at every start
// asked about, and at the entries where a stream crosses a kCheckpointSpan
// boundary of the buffer. A walk that joins a stream walked before goes on at
// most one span to the next remembered entry, so no entry is walked more than
// a bounded number of times, while memory stays a small fraction of the file.
// Command streams are summarised all at once (summarize_commands).
#pragma once

#include <cstdint>
#include <vector>

#include "model/file_buffer.h"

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

// Extremes of the vertex and normal indices met from a count entry to the
// terminating 0, and the triangles its strips and fans draw; or the fact
// that the stream runs off the file first.
struct CommandSummary {
    bool ends = true;
    std::int32_t min_vertex = INT32_MAX, max_vertex = INT32_MIN;
    std::int32_t min_normal = INT32_MAX, max_normal = INT32_MIN;
    std::int64_t triangles = 0;
};

// The summaries of the command streams that start at `starts` (in any order,
// repeats allowed), one per start in the same order. Streams may share
// entries in two ways, and neither multiplies the work:
// - streams that meet at a count entry go on as one: all of them advance
//   together in one forward sweep over the buffer, so a count entry is read
//   once however many streams pass it;
// - strips of streams that never meet may cover the same bytes (a stream
//   started one entry into a long strip reads that strip's indices as counts
//   of its own): a long strip's extremes come from block tables over the
//   buffer, not from its vertex groups one by one.
// The work follows the size of the buffer, for any starts: `reads`, when
// given, gains the entries, vertex groups and table blocks read.
std::vector<CommandSummary> summarize_commands(const FileBuffer& f, const std::vector<std::int64_t>& starts,
                                               std::int64_t* reads = nullptr);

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
    std::vector<Entry> at;            // per position, side by side: a look-up reads one line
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

// reach(p): the highest frame, counted from the run whose header is at p,
// that the decoder can evaluate with every read inside the file; -1 when not
// even frame 0 can be. Values from INT32_MAX up may come back as INT32_MAX:
// no frame count reaches them.
//
// The decoder for frame k reads the header of every run it steps past
// (those whose total <= k, counting down k); in the run that covers k' it
// reads the values up to index min(k' + 1, valid - 1), and at the run's last
// frame also the first value of the next run. That one value may lie just
// past the end of the file, in the buffer's zero padding, when the run
// itself ends at or before the end; nothing else may.
//
// Inside the focus, up to the highest start of the sequence, a walk stops
// only at what this focus remembered, so the first walk of a sequence goes
// over every run its streams hold once and its other starts are found at
// once; past that, a walk stops at the first checkpoint known, or once
// every place it marked is known to reach `frame_cap`.
//
// The checks ask only whether a stream reaches a sequence's last frame, and
// how far when it does not: with `frame_cap` at least every last frame asked
// about, a reach of frame_cap or more may come back as any value from
// frame_cap up to it, and walks need not go on to the end of the file.
class StreamWalker {
public:
    // `steps`, when given, counts the run headers the walks step over.
    explicit StreamWalker(const FileBuffer& f, StreamWindow* window = nullptr, std::int64_t* steps = nullptr,
                          std::int64_t frame_cap = INT32_MAX)
        : f_(f), window_(window), steps_(steps), frame_cap_(frame_cap), memo_(f.size) {}
    // With a window: the reach of every run header in
    // [records, records + StreamWindow::kSpan) is remembered until the next
    // focus of any walker on the same window. `records` are the `count`
    // AnimChannels records of one sequence, whose streams the walks that
    // follow start.
    void focus(std::int64_t records, std::int64_t count);
    // True when the stream of every animated channel of the focused records
    // reaches `last_frame`; one pass, for the common case of a sound file.
    bool all_reach(std::int64_t last_frame);
    std::int64_t reach(std::int64_t start) {
        std::int64_t known;
        if (windowed(start, known)) return known;
        return walk(start);
    }

private:
    bool in_focus(std::int64_t p) const {
        return window_ && window_->owner == this && p >= window_->lo && p - window_->lo < StreamWindow::kSpan;
    }
    bool windowed(std::int64_t p, std::int64_t& reach) const {
        if (!in_focus(p)) return false;
        const std::size_t i = std::size_t(p - window_->lo);
        const std::uint32_t w = window_->at[i].walk - window_->first;  // wraps for walks of earlier focuses
        if (w >= window_->reach.size()) return false;
        reach = window_->reach[w] - window_->at[i].before;
        return true;
    }
    std::int64_t walk(std::int64_t start);

    struct Mark {
        std::int64_t at, before;
    };
    const FileBuffer& f_;
    StreamWindow* window_;
    std::int64_t* steps_;
    std::int64_t frame_cap_;
    std::int64_t records_ = 0, record_count_ = 0;  // the focus's channel records
    std::int64_t last_start_ = -1;                 // the focus's highest stream start
    CheckpointTable memo_;
    std::vector<Mark> marks_;  // scratch of one walk: checkpoints to keep, kept for its capacity
};

}  // namespace mdl
