#include "model/command_summary.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "model/command_stream.h"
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
    m.triangles = a.triangles + b.triangles;
    return m;
}

// Extremes of the int16 at bytes cls, cls + 8, cls + 16, ... of a buffer
// (one of the eight places a vertex group's vertex or normal index can take
// modulo the group size), over ranges of them. Level k > 0 holds the
// extremes of blocks of kFan^k values, so a range is its ragged ends at each
// level plus whole blocks of the highest: at most 2 kFan reads a level.
class StridedExtremes {
public:
    struct Span {
        std::int32_t lo = INT32_MAX, hi = INT32_MIN;
        void take(Span s) {
            lo = std::min(lo, s.lo);
            hi = std::max(hi, s.hi);
        }
    };

    StridedExtremes(const FileBuffer& f, std::int64_t cls, std::int64_t& reads) : data_(f.data() + cls) {
        const std::int64_t size = std::int64_t(f.size);
        std::int64_t count = size >= cls + 2 ? (size - cls - 2) / 8 + 1 : 0;
        while (count > kFan) {
            reads += count;
            const std::size_t level = levels_.size();
            std::vector<Span> blocks(std::size_t((count + kFan - 1) / kFan));
            for (std::int64_t i = 0; i < count; ++i) blocks[std::size_t(i / kFan)].take(unit(level, i));
            levels_.push_back(std::move(blocks));
            count = std::int64_t(levels_.back().size());
        }
    }

    // Values first .. first + count - 1, counted in values from cls; adds
    // the values and blocks it read to `reads`.
    Span range(std::int64_t first, std::int64_t count, std::int64_t& reads) const {
        Span s;
        std::int64_t lo = first, hi = first + count;
        for (std::size_t level = 0; lo < hi; ++level) {
            if (level == levels_.size() || hi - lo < 2 * kFan) {
                for (std::int64_t i = lo; i < hi; ++i) s.take(unit(level, i));
                reads += hi - lo;
                break;
            }
            reads += lo % kFan == 0 ? 0 : kFan - lo % kFan;
            reads += hi % kFan;
            for (; lo % kFan != 0; ++lo) s.take(unit(level, lo));
            for (; hi % kFan != 0; --hi) s.take(unit(level, hi - 1));
            lo /= kFan;
            hi /= kFan;
        }
        return s;
    }

private:
    static constexpr std::int64_t kFan = 16;
    Span unit(std::size_t level, std::int64_t i) const {
        if (level > 0) return levels_[level - 1][std::size_t(i)];
        const std::int32_t v = load_i16(data_ + 8 * i);
        return {v, v};
    }
    const std::uint8_t* data_;
    std::vector<std::vector<Span>> levels_;  // level k + 1 at index k
};

// Strips up to this many vertex groups are read group by group; longer ones
// ask the block tables, which are built for a place the first time a long
// strip needs it.
constexpr std::int64_t kDirectGroups = 64;

class StripReader {
public:
    explicit StripReader(const FileBuffer& f) : f_(f) {}
    std::int64_t reads = 0;  // vertex groups, values and blocks read

    // The extremes of the `groups` vertex groups from byte `first` on.
    CommandSummary read(std::int64_t first, std::int64_t groups) {
        CommandSummary own;
        if (groups <= kDirectGroups) {
            reads += groups;
            for (std::int64_t g = first; g < first + groups * std::int64_t(CommandGroup::kSize);
                 g += std::int64_t(CommandGroup::kSize)) {
                const CommandGroup group{f_.data() + g};
                const std::int32_t vertex = group.vertex(), normal = group.normal();
                own.min_vertex = std::min(own.min_vertex, vertex);
                own.max_vertex = std::max(own.max_vertex, vertex);
                own.min_normal = std::min(own.min_normal, normal);
                own.max_normal = std::max(own.max_normal, normal);
            }
            return own;
        }
        constexpr std::int64_t size = CommandGroup::kSize;
        const std::int64_t vertices = first + std::int64_t(CommandGroup::kVertex);
        const std::int64_t normals = first + std::int64_t(CommandGroup::kNormal);
        const StridedExtremes::Span v = place(vertices % size).range(vertices / size, groups, reads);
        const StridedExtremes::Span n = place(normals % size).range(normals / size, groups, reads);
        own.min_vertex = v.lo, own.max_vertex = v.hi, own.min_normal = n.lo, own.max_normal = n.hi;
        return own;
    }

private:
    const StridedExtremes& place(std::int64_t cls) {
        if (!tables_[cls]) tables_[cls] = std::make_unique<StridedExtremes>(f_, cls, reads);
        return *tables_[cls];
    }
    const FileBuffer& f_;
    std::unique_ptr<StridedExtremes> tables_[8];
};

}  // namespace

std::vector<CommandSummary> summarize_commands(const FileBuffer& f, const std::vector<std::int64_t>& starts,
                                               std::int64_t* reads) {
    // A piece of one or more streams between two count entries where streams
    // meet: what its strips hold, and the piece it runs into (-1: none, the
    // stream ended or ran off the file here).
    struct Piece {
        CommandSummary own;
        std::int32_t next = -1;
        std::int64_t meets_at = -1;  // for a piece that begins where streams meet: that entry
        bool started = false;        // it has read a count entry
    };
    const std::int64_t size = std::int64_t(f.size);
    std::vector<CommandSummary> out(starts.size());
    std::vector<Piece> pieces;
    std::vector<std::pair<std::int64_t, std::int32_t>> order;  // start, its piece
    std::vector<std::int32_t> piece_of(starts.size(), -1);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] < 0 || starts[i] + std::int64_t(kCommandEntrySize) > size) {
            out[i].ends = false;
            continue;
        }
        piece_of[i] = std::int32_t(pieces.size());
        pieces.emplace_back();
        order.push_back({starts[i], piece_of[i]});
    }
    pieces.reserve(2 * pieces.size());
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());

    // The count entries that streams will read next, in a ring indexed by
    // position: every pending entry lies less than the ring's size ahead of
    // the sweep, so each has a slot of its own. The ring starts small and
    // doubles when a strip reaches further (at most 2 + 8 * 32768 bytes), so
    // a model of short strips does not pay for the longest one possible.
    std::int64_t ring_size = 1024;
    std::vector<std::int32_t> ring(std::size_t(ring_size), -1);
    std::int64_t pending = 0;
    std::int64_t at = 0;  // where the sweep is
    const auto make_room = [&](std::int64_t q) {
        if (q - at < ring_size) return;
        std::int64_t grown = ring_size;
        while (q - at >= grown) grown *= 2;
        std::vector<std::int32_t> wider(std::size_t(grown), -1);
        for (std::int64_t i = 0; i < ring_size; ++i) {
            if (ring[std::size_t(i)] < 0) continue;
            // The entry in slot i lies in [at, at + ring_size).
            const std::int64_t position = at + ((i - at) & (ring_size - 1));
            wider[std::size_t(position & (grown - 1))] = ring[std::size_t(i)];
        }
        ring.swap(wider);
        ring_size = grown;
    };
    // Piece p arrives at the count entry at q; where another is already
    // waiting there, both run into one piece that begins at q.
    const auto arrive = [&](std::int32_t p, std::int64_t q) {
        make_room(q);
        std::int32_t& slot = ring[std::size_t(q & (ring_size - 1))];
        if (slot < 0) {
            slot = p;
            ++pending;
            return;
        }
        if (pieces[std::size_t(slot)].meets_at == q) {
            pieces[std::size_t(p)].next = slot;
            return;
        }
        // A stream that starts here has read nothing yet, so it can be the
        // piece that begins here; otherwise a new one is.
        std::int32_t joint = p;
        if (pieces[std::size_t(p)].started) {
            joint = std::int32_t(pieces.size());
            pieces.emplace_back();
            pieces[std::size_t(p)].next = joint;
        }
        pieces[std::size_t(joint)].meets_at = q;
        pieces[std::size_t(slot)].next = joint;
        slot = joint;
    };

    StripReader strips(f);
    std::size_t next_start = 0;
    for (;; ++at) {
        if (pending == 0) {
            if (next_start == order.size()) break;
            at = order[next_start].first;
        }
        for (; next_start < order.size() && order[next_start].first == at; ++next_start) {
            arrive(order[next_start].second, at);
        }
        std::int32_t& slot = ring[std::size_t(at & (ring_size - 1))];
        if (slot < 0) continue;
        const std::int32_t p = slot;
        slot = -1;
        --pending;
        Piece& piece = pieces[std::size_t(p)];
        piece.started = true;
        if (at + std::int64_t(kCommandEntrySize) > size) {
            piece.own.ends = false;
            continue;
        }
        const CommandStrip strip = strip_at(f.data() + at);
        ++strips.reads;
        if (!strip) continue;
        const std::int64_t end = at + strip.bytes();
        if (end > size) {
            piece.own.ends = false;
            continue;
        }
        piece.own = merge(piece.own, strips.read(at + std::int64_t(kCommandEntrySize), strip.count));
        piece.own.triangles += strip.triangles();
        arrive(p, end);
    }

    // A stream's summary is that of its piece and of every piece after it.
    // Each piece is folded once: follow the pieces not yet folded, then fold
    // them back to front.
    std::vector<char> folded(pieces.size(), 0);
    std::vector<std::int32_t> path;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        path.clear();
        for (std::int32_t p = std::int32_t(i); p >= 0 && !folded[std::size_t(p)]; p = pieces[std::size_t(p)].next) {
            path.push_back(p);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Piece& piece = pieces[std::size_t(*it)];
            if (piece.next >= 0) piece.own = merge(piece.own, pieces[std::size_t(piece.next)].own);
            folded[std::size_t(*it)] = 1;
        }
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (piece_of[i] >= 0) out[i] = pieces[std::size_t(piece_of[i])].own;
    }
    if (reads) *reads += strips.reads;
    return out;
}

}  // namespace mdl
