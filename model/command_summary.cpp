#include "model/command_summary.h"

#include <algorithm>
#include <bit>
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

// A strip is read group by group when it is short, or when no strip read
// before it reached its bytes: the sweep reads strips in the order of their
// count entries, so those are the strips that end past this one's first
// group. Long strips read that way never overlap, so each byte is read so at
// most once, and an ordinary file is read once, in file order. A long strip
// over bytes read before (streams that never meet, started inside each
// other's strips) asks block tables instead, built over the buffer for a
// place the first time such a strip needs it.
constexpr std::int64_t kDirectGroups = 64;

class StripReader {
public:
    explicit StripReader(const FileBuffer& f) : f_(f) {}
    std::int64_t reads = 0;  // count entries, vertex groups and table blocks read

    // The extremes of the `groups` vertex groups from byte `first` on.
    CommandSummary read(std::int64_t first, std::int64_t groups) {
        constexpr std::int64_t size = CommandGroup::kSize;
        const bool read_before = first < read_to_;
        read_to_ = std::max(read_to_, first + groups * size);
        CommandSummary own;
        if (groups <= kDirectGroups || !read_before) {
            reads += groups;
            const std::uint8_t* g = f_.data() + first;
            for (const std::uint8_t* end = g + groups * size; g != end; g += size) {
                const CommandGroup group{g};
                const std::int32_t vertex = group.vertex(), normal = group.normal();
                own.min_vertex = std::min(own.min_vertex, vertex);
                own.max_vertex = std::max(own.max_vertex, vertex);
                own.min_normal = std::min(own.min_normal, normal);
                own.max_normal = std::max(own.max_normal, normal);
            }
            return own;
        }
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
    std::int64_t read_to_ = 0;  // the furthest end of the strips read so far
    std::unique_ptr<StridedExtremes> tables_[8];
};

// A piece of one or more streams between two count entries where streams
// meet: what its strips hold, and the piece it runs into (-1: none, the
// stream ended or ran off the file here).
struct Piece {
    CommandSummary own;
    std::int32_t next = -1;
    std::int64_t meets_at = -1;  // for a piece that begins where streams meet: that entry
    bool started = false;        // it has read a count entry
};

// The count entries that pieces will read next, in a ring indexed by
// position: every pending entry lies less than the ring's size ahead of the
// sweep, so each has a slot of its own. The ring starts small and doubles
// when a strip reaches further (at most 2 + 8 * 32768 bytes), so a model of
// short strips does not pay for the longest one possible. A bit per slot
// tells which are taken, so the sweep steps from entry to entry, 64 slots a
// word, rather than byte by byte.
class PendingRing {
public:
    PendingRing() : slots_(std::size_t(size_), -1), taken_(std::size_t(size_ / 64), 0) {}
    std::int64_t count() const { return count_; }

    // The piece waiting at q, or -1; q lies in [at, at + size) for the sweep at `at`.
    std::int32_t& slot(std::int64_t q) { return slots_[std::size_t(q & (size_ - 1))]; }
    void make_room(std::int64_t q, std::int64_t at) {
        if (q - at >= size_) grow(q, at);
    }
    void put(std::int64_t q, std::int32_t piece) {
        slot(q) = piece;
        const std::size_t i = std::size_t(q & (size_ - 1));
        taken_[i / 64] |= std::uint64_t(1) << (i % 64);
        ++count_;
    }
    std::int32_t take(std::int64_t q) {
        const std::int32_t piece = slot(q);
        slot(q) = -1;
        const std::size_t i = std::size_t(q & (size_ - 1));
        taken_[i / 64] &= ~(std::uint64_t(1) << (i % 64));
        --count_;
        return piece;
    }
    // The nearest pending entry at or after `at`; there must be one.
    std::int64_t next(std::int64_t at) const {
        const std::size_t first = std::size_t(at & (size_ - 1)), words = taken_.size();
        std::size_t w = first / 64;
        std::uint64_t bits = taken_[w] & (~std::uint64_t(0) << (first % 64));
        while (bits == 0) {
            w = (w + 1) & (words - 1);
            bits = taken_[w];
        }
        const std::int64_t i = std::int64_t(w * 64) + std::countr_zero(bits);
        return at + ((i - std::int64_t(first)) & (size_ - 1));
    }

private:
    void grow(std::int64_t q, std::int64_t at) {
        std::int64_t grown = size_;
        while (q - at >= grown) grown *= 2;
        PendingRing wider;
        wider.size_ = grown;
        wider.slots_.assign(std::size_t(grown), -1);
        wider.taken_.assign(std::size_t(grown / 64), 0);
        for (std::int64_t i = 0; i < size_; ++i) {
            if (slots_[std::size_t(i)] < 0) continue;
            // The entry in slot i lies in [at, at + size_).
            wider.put(at + ((i - at) & (size_ - 1)), slots_[std::size_t(i)]);
        }
        *this = std::move(wider);
    }
    std::int64_t size_ = 1024;
    std::int64_t count_ = 0;
    std::vector<std::int32_t> slots_;
    std::vector<std::uint64_t> taken_;
};

// One forward sweep over the count entries the streams from `order` (start,
// piece; sorted) read: each piece reads its strip and waits at the next
// entry, until its stream ends or runs off the file. Pieces that arrive at
// an entry where another waits run into one piece that begins there.
void sweep(const FileBuffer& f, const std::vector<std::pair<std::int64_t, std::int32_t>>& order,
           std::vector<Piece>& pieces, StripReader& strips) {
    const std::int64_t size = std::int64_t(f.size);
    PendingRing ring;
    std::int64_t at = 0;  // where the sweep is
    const auto arrive = [&](std::int32_t p, std::int64_t q) {
        ring.make_room(q, at);
        const std::int32_t waiting = ring.slot(q);
        if (waiting < 0) {
            ring.put(q, p);
            return;
        }
        if (pieces[std::size_t(waiting)].meets_at == q) {
            pieces[std::size_t(p)].next = waiting;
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
        pieces[std::size_t(waiting)].next = joint;
        ring.slot(q) = joint;
    };
    std::size_t next_start = 0;
    for (;;) {
        // The next entry a piece waits at, or the next start before it.
        if (ring.count() == 0) {
            if (next_start == order.size()) break;
            at = order[next_start].first;
        } else {
            at = ring.next(at);
            if (next_start < order.size()) at = std::min(at, order[next_start].first);
        }
        for (; next_start < order.size() && order[next_start].first == at; ++next_start) {
            arrive(order[next_start].second, at);
        }
        const std::int32_t p = ring.take(at);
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
}

// A stream's summary is that of its piece and of every piece after it. Each
// piece is folded once: follow the pieces not yet folded, then fold them back
// to front.
void fold(std::vector<Piece>& pieces) {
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
}

}  // namespace

std::vector<CommandSummary> summarize_commands(const FileBuffer& f, const std::vector<std::int64_t>& starts,
                                               std::int64_t* reads) {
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

    StripReader strips(f);
    sweep(f, order, pieces, strips);
    fold(pieces);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (piece_of[i] >= 0) out[i] = pieces[std::size_t(piece_of[i])].own;
    }
    if (reads) *reads += strips.reads;
    return out;
}

}  // namespace mdl
