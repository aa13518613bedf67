/*
 * Merges the mesh arrays into runs of distinct records and gives each record one index, shared by
 * the prefix counts, the command summaries and the max tree. Calls go in a fixed order: add_array
 * for each array, then build once, then range, whose result the queries take. The queries read
 * only what build stored, not the file.
 */
#include "model/mesh_table.h"

#include <algorithm>

#include "model/record_key.h"

namespace mdl {

namespace {

constexpr std::int64_t kMeshSize = MeshRecord::kSize;

}  // namespace

void MeshTable::add_array(std::int64_t offset, std::int64_t count) {
    const std::int64_t key = record_key(offset, kMeshSize);
    arrays_.push_back({key, key + count, 0});
}

MeshTable::Top MeshTable::merge(Top a, Top b) { return Top{std::max(a.vertex, b.vertex), std::max(a.normal, b.normal)}; }

template <class Visit>
void MeshTable::for_each_record(const FileBuffer& f, Visit visit) const {
    for (const Run& r : runs_) {
        for (std::int64_t k = r.key; k < r.end; ++k) visit(MeshRecord{f.data() + record_offset(k, kMeshSize)});
    }
}

void MeshTable::build(const FileBuffer& f, std::int64_t& command_reads) {
    std::sort(arrays_.begin(), arrays_.end(), [](const Run& a, const Run& b) { return a.key < b.key; });
    for (const Run& a : arrays_) {
        // Touching arrays join too: [10, 14) and [14, 18) become [10, 18). The max matters when an
        // array lies wholly inside the run.
        if (!runs_.empty() && a.key <= runs_.back().end) {
            runs_.back().end = std::max(runs_.back().end, a.end);
        } else {
            runs_.push_back({a.key, a.end, 0});
        }
    }
    arrays_ = {};
    std::size_t n = 0;
    for (Run& r : runs_) {
        r.base = n;
        n += std::size_t(r.end - r.key);
    }
    n_ = n;
    std::vector<std::int64_t> starts;
    starts.reserve(n);
    for_each_record(f, [&](const MeshRecord& mesh) { starts.push_back(mesh.command_offset()); });
    commands_ = summarize_commands(f, starts, &command_reads);
    negative_.assign(n + 1, 0);
    failing_.assign(n + 1, 0);
    normals_.assign(n + 1, 0);
    top_.assign(2 * n, Top{});
    std::size_t i = 0;
    for_each_record(f, [&](const MeshRecord& mesh) {
        const std::int32_t count = mesh.normal_count();
        const CommandSummary& c = commands_[i];
        negative_[i + 1] = negative_[i] + (count < 0);
        failing_[i + 1] = failing_[i] + (!c.ends || c.min_vertex < 0 || c.min_normal < 0);
        // Capped above the limit: a sum past it fails however far past.
        normals_[i + 1] = normals_[i] + std::clamp<std::int64_t>(count, 0, kMaxSubmodelNormals + 1);
        top_[n + i] = Top{c.max_vertex, c.max_normal};
        ++i;
    });
    // Children have higher numbers than their parent, so counting down finds both ready. With n of
    // 0 or 1 nothing runs.
    for (std::size_t j = n; j-- > 1;) top_[j] = merge(top_[2 * j], top_[2 * j + 1]);
}

MeshTable::Range MeshTable::range(std::int64_t offset, std::int64_t count) const {
    const std::int64_t key = record_key(offset, kMeshSize);
    // The last run starting at or before key holds the array, provided it was given to add_array;
    // otherwise there may be no run to step back to.
    auto it =
        std::upper_bound(runs_.begin(), runs_.end(), key, [](std::int64_t k, const Run& r) { return k < r.key; });
    --it;
    const std::size_t first = it->base + std::size_t(key - it->key);
    return {first, first + std::size_t(count)};
}

bool MeshTable::commands_bad(Range r, std::int64_t vertices, std::int64_t normals) const {
    if (failing_[r.end] != failing_[r.first]) return true;
    Top t;
    // Takes a node when its parent would reach outside the range. With n_ = 6 and records 1 to 3,
    // lo = 7 and hi = 10: node 7 is taken, then node 4, which covers leaves 8 and 9.
    for (std::size_t lo = r.first + n_, hi = r.end + n_; lo < hi; lo /= 2, hi /= 2) {
        if (lo & 1) t = merge(t, top_[lo++]);
        if (hi & 1) t = merge(t, top_[--hi]);
    }
    return t.vertex >= vertices || t.normal >= normals;
}

}  // namespace mdl
