// What the checks of a submodel need over its whole mesh array, for every
// mesh array the submodels name: any negative normal_count, the sum of the
// normal counts, any command stream that fails whatever the submodel (runs
// off the file, a negative index), and the largest vertex and normal index.
// The distinct mesh records are laid out once, run after run, with prefix
// sums and a max tree over them, so a submodel asks in logarithmic time
// however long or overlapping the arrays are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/command_summary.h"
#include "model/file_buffer.h"
#include "model/model_format.h"

namespace mdl {

class MeshTable {
public:
    struct Range {
        std::size_t first, end;
    };

    // A mesh array that lies inside the file, before build.
    void add_array(std::int64_t offset, std::int64_t count);
    // Lays out the distinct records of the arrays added and summarises their
    // command streams; `command_reads` gains what the summary read.
    void build(const FileBuffer& f, std::int64_t& command_reads);

    // The table's range of a mesh array given to add_array.
    Range range(std::int64_t offset, std::int64_t count) const;

    bool normals_bad(Range r) const {
        return negative_[r.end] != negative_[r.first] || normal_sum(r) > kMaxSubmodelNormals;
    }
    std::int64_t normal_sum(Range r) const { return normals_[r.end] - normals_[r.first]; }
    // The command stream of record i of the table.
    const CommandSummary& commands(std::size_t i) const { return commands_[i]; }
    std::size_t size() const { return n_; }

    // True when some stream of the range fails whatever the submodel, or
    // holds an index not below `vertices` or `normals`.
    bool commands_bad(Range r, std::int64_t vertices, std::int64_t normals) const;

private:
    struct Run {
        std::int64_t key, end;  // record keys [key, end)
        std::size_t base;       // where the run's first record is in the table
    };
    struct Top {
        std::int32_t vertex = INT32_MIN, normal = INT32_MIN;
    };
    static Top merge(Top a, Top b);
    // Calls visit(mesh) for each distinct record, in table order.
    template <class Visit>
    void for_each_record(const FileBuffer& f, Visit visit) const;

    std::vector<Run> arrays_, runs_;
    std::size_t n_ = 0;
    std::vector<std::int32_t> negative_, failing_;  // prefix counts
    std::vector<std::int64_t> normals_;             // prefix sums
    std::vector<Top> top_;                          // max tree, leaves at n_ ..
    std::vector<CommandSummary> commands_;          // per record
};

}  // namespace mdl
