#include "model/value_stream_walk.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "model/model_format.h"

namespace mdl {

namespace {

std::int32_t saturated(std::int64_t v) { return v > INT32_MAX ? INT32_MAX : std::int32_t(v); }

}  // namespace

void StreamWalker::focus(std::int64_t records, std::int64_t count) {
    if (!window_) return;
    StreamWindow& w = *window_;
    if (!w.at) {
        w.at.reset(static_cast<StreamWindow::Entry*>(std::calloc(std::size_t(StreamWindow::kSpan),
                                                                 sizeof(StreamWindow::Entry))));
        if (!w.at) throw std::bad_alloc();
    }
    // Walk numbers only grow; before they wrap, every mark is forgotten once.
    if (w.first + w.reach.size() > UINT32_MAX - 2 * std::size_t(StreamWindow::kSpan)) {
        std::fill(w.at.get(), w.at.get() + StreamWindow::kSpan, StreamWindow::Entry{0, 0});
        w.first = 1;
    } else {
        w.first += std::uint32_t(w.reach.size());
    }
    w.reach.clear();
    w.lo = records;
    w.owner = this;
    records_ = records;
    record_count_ = count;
    last_start_ = -1;
    for (std::int64_t r = 0; r < count; ++r) {
        const std::int64_t record = records + r * std::int64_t(AnimChannels::kSize);
        const AnimChannels channels{f_.data() + record};
        // The record's highest start is at its largest offset; 0 is no stream.
        std::uint16_t largest = 0;
        for (int c = 0; c < kChannelCount; ++c) largest = std::max(largest, channels.channel_offset(c));
        if (largest != 0) last_start_ = std::max(last_start_, record + largest);
    }
}

bool StreamWalker::all_reach(std::int64_t last_frame) {
    const std::uint8_t* data = f_.data();
    const bool owned = window_ && window_->owner == this;
    // The window in locals; only a walk changes it (its reach list grows).
    const StreamWindow::Entry* at = owned ? window_->at.get() : nullptr;
    const std::int64_t lo = owned ? window_->lo : 0;
    const std::uint32_t first = owned ? window_->first : 0;
    const std::int64_t* reach = owned ? window_->reach.data() : nullptr;
    std::uint32_t walks = owned ? std::uint32_t(window_->reach.size()) : 0;
    for (std::int64_t r = 0; r < record_count_; ++r) {
        const std::int64_t record = records_ + r * std::int64_t(AnimChannels::kSize);
        for (int c = 0; c < kChannelCount; ++c) {
            const std::uint16_t offset = load_u16(data + record + 2 * c);
            if (offset == 0) continue;
            const std::int64_t start = record + offset;
            // The window look-up of reach(), with the focus known to hold the
            // start (it lies within kSpan of the records).
            if (owned) {
                const StreamWindow::Entry m = at[std::size_t(start - lo)];
                const std::uint32_t w = m.walk - first;
                if (w < walks) {
                    if (reach[w] - m.before < last_frame) return false;
                    continue;
                }
            }
            if (walk(start) < last_frame) return false;
            if (owned) {
                reach = window_->reach.data();
                walks = std::uint32_t(window_->reach.size());
            }
        }
    }
    return true;
}

std::int64_t StreamWalker::walk(std::int64_t start) {
    // Runs that let the walk pass on to the next run add their total to the
    // next run's reach; a run that the file cuts short ends the walk, as do
    // the end of the file, a run whose reach is known and, past the
    // sequence's own streams, a reach that frame_cap_ settles. On the way,
    // runs of the focused sequence's own streams are marked in the window
    // with the frames covered before them; checkpoint runs, and the start
    // when outside the focus, go to the checkpoint table (which outlives the
    // focus) once the reach is known.
    const std::int64_t size = static_cast<std::int64_t>(f_.size);
    const std::uint8_t* data = f_.data();
    const bool owned = window_ && window_->owner == this;
    // The focus [lo, focus_end), its part up to the highest start, and the
    // window's arrays, held in locals for the loop.
    const std::int64_t lo = owned ? window_->lo : 0;
    const std::int64_t focus_end = owned ? lo + StreamWindow::kSpan : 0;
    const std::int64_t own_end = owned ? std::min(last_start_ + 1, focus_end) : 0;
    StreamWindow::Entry* at = owned ? window_->at.get() : nullptr;
    const std::int64_t* known_reach = owned ? window_->reach.data() : nullptr;
    const std::uint32_t first = owned ? window_->first : 0;
    const std::uint32_t walks = owned ? std::uint32_t(window_->reach.size()) : 0;
    const std::uint32_t number = first + walks;
    std::int64_t* const steps = steps_;
    marks_.clear();
    // marked: the frames covered before the last place this walk marked.
    std::int64_t sum = 0, tail = -1, marked = 0;
    for (std::int64_t p = start;;) {
        if (p < 0 || p + std::int64_t(AnimValue::kSize) > size) {
            tail = -1;
            break;
        }
        const bool focused = p >= lo && p < focus_end;
        // Past the sequence's own streams, once every place marked reaches
        // frame_cap_ or more whatever follows (the reach here is at least
        // -1), nothing a check asks depends on the rest.
        if (sum - marked > frame_cap_ && (p >= own_end || p < lo)) {
            tail = -1;
            break;
        }
        if (focused) {
            const std::size_t i = std::size_t(p - lo);
            const std::uint32_t w = at[i].walk - first;
            if (w < walks) {
                tail = known_reach[w] - at[i].before;
                break;
            }
        }
        const AnimValue header{data + p};
        const std::int64_t valid = header.valid(), total = header.total();
        const std::int64_t whole_values = (size - p - 2) / 2;  // values wholly inside the file
        if (total > 0 && valid > whole_values) {
            // Frame m needs value min(m + 1, valid - 1), which must be below
            // whole_values; valid - 1 is not, so m + 1 must be.
            tail = std::max<std::int64_t>(-1, std::min(total - 1, whole_values - 2));
            break;
        }
        // All values are inside, and with them the run's reads, including
        // the next run's first value at its last frame (at most 4 bytes past
        // the end, inside the padding). A run of total 0 covers no frame and
        // only steps.
        const std::int64_t next = p + 2 * (valid + 1);
        const bool crossing = crosses_checkpoint(p, next);
        if (crossing || p == start) {
            // Inside the sequence's own streams a walk goes on: what lies
            // there is remembered in the window as it passes.
            if (p >= own_end || p < lo) {
                if (const std::int32_t* known = memo_.find(p)) {
                    tail = *known;
                    break;
                }
            }
            if (crossing || !focused) {
                marks_.push_back({p, sum});
                marked = sum;
            }
        }
        // Only the sequence's own streams are marked in the window: no start
        // lies past them, and a walk that has left them can stop early.
        if (focused && p < own_end && sum <= INT32_MAX) {
            const std::size_t i = std::size_t(p - lo);
            at[i] = {number, std::int32_t(sum)};
            marked = sum;
        }
        if (steps) ++*steps;
        sum += total;
        p = next;
    }
    const std::int64_t reach = tail + sum;
    if (owned) window_->reach.push_back(reach);
    for (const Mark& m : marks_) memo_.put(m.at, saturated(reach - m.before));
    return reach;
}

static_assert(kTailPadding >= 4, "the successor value past a file's end needs 4 bytes of padding");

}  // namespace mdl
