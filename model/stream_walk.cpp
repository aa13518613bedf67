#include "model/stream_walk.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/model_format.h"

namespace mdl {

namespace {

CommandSummary merge(const CommandSummary& a, const CommandSummary& b) {
    CommandSummary m;
    m.ends = a.ends && b.ends;
    m.min_vertex = std::min(a.min_vertex, b.min_vertex);
    m.max_vertex = std::max(a.max_vertex, b.max_vertex);
    m.min_normal = std::min(a.min_normal, b.min_normal);
    m.max_normal = std::max(a.max_normal, b.max_normal);
    return m;
}

}  // namespace

CommandSummary CommandWalker::walk(std::int64_t start) {
    // Forward to the end or to an entry already known, then fold the
    // summaries back so every entry on the way is known too. Positions only
    // grow, so the walk cannot loop.
    std::vector<std::pair<std::int64_t, CommandSummary>> path;
    CommandSummary tail;
    const std::int64_t size = static_cast<std::int64_t>(f_.size);
    for (std::int64_t p = start;;) {
        if (auto it = memo_.find(p); it != memo_.end()) {
            tail = it->second;
            break;
        }
        if (p < 0 || p + std::int64_t(kCommandEntrySize) > size) {
            tail.ends = false;
            break;
        }
        const std::int64_t n = load_i16(f_.data() + p);
        if (n == 0) {
            memo_[p] = tail;
            break;
        }
        const std::int64_t first = p + std::int64_t(kCommandEntrySize);
        const std::int64_t end = first + (n < 0 ? -n : n) * std::int64_t(kCommandGroupSize);
        if (end > size) {
            tail.ends = false;
            break;
        }
        CommandSummary own;
        for (std::int64_t g = first; g < end; g += std::int64_t(kCommandGroupSize)) {
            const std::int32_t vertex = load_i16(f_.data() + g), normal = load_i16(f_.data() + g + 2);
            own.min_vertex = std::min(own.min_vertex, vertex);
            own.max_vertex = std::max(own.max_vertex, vertex);
            own.min_normal = std::min(own.min_normal, normal);
            own.max_normal = std::max(own.max_normal, normal);
        }
        path.emplace_back(p, own);
        p = end;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        tail = merge(it->second, tail);
        memo_[it->first] = tail;
    }
    return tail;
}

std::int64_t StreamWalker::reach(std::int64_t start) {
    // Runs that let the walk pass on to the next run add their total to the
    // next run's reach; a run that the file cuts short ends the walk.
    const std::int64_t size = static_cast<std::int64_t>(f_.size);
    std::vector<std::pair<std::int64_t, std::int64_t>> path;  // run header, total
    std::int64_t tail = -1;
    for (std::int64_t p = start;;) {
        if (auto it = memo_.find(p); it != memo_.end()) {
            tail = it->second;
            break;
        }
        if (p < 0 || p + std::int64_t(AnimValue::kSize) > size) {
            tail = -1;
            break;
        }
        const AnimValue header{f_.data() + p};
        const std::int64_t valid = header.valid(), total = header.total();
        const std::int64_t whole_values = (size - p - 2) / 2;  // values wholly inside the file
        if (total > 0 && valid > whole_values) {
            // Frame m needs value min(m + 1, valid - 1), which must be below
            // whole_values; valid - 1 is not, so m + 1 must be.
            tail = std::max<std::int64_t>(-1, std::min(total - 1, whole_values - 2));
            memo_[p] = tail;
            break;
        }
        // All values are inside, and with them the run's reads, including
        // the next run's first value at its last frame (at most 4 bytes past
        // the end, inside the padding). A run of total 0 covers no frame and
        // only steps.
        path.emplace_back(p, total);
        p += 2 * (valid + 1);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        tail += it->second;
        memo_[it->first] = tail;
    }
    return tail;
}

static_assert(kTailPadding >= 4, "the successor value past a file's end needs 4 bytes of padding");

}  // namespace mdl
