// The walk over run-length animation value streams that validation takes:
// how far each stream of a sequence can be decoded with every read inside
// its file. What the walks learn is kept in their memo (value_stream_memo.h).
#pragma once

#include <cstdint>
#include <vector>

#include "model/file_buffer.h"
#include "model/value_stream_memo.h"

namespace mdl {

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
