// The summary validation and penwick-info take of mesh command streams: the
// extremes of their vertex and normal indices, and their triangles, for
// many streams at once. Streams may share entries (meshes that share
// commands, a stream that runs on into the next), so the summaries are
// taken in one sweep and the work follows the size of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "model/file_buffer.h"

namespace mdl {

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
//   of its own): a long strip over bytes an earlier strip read takes its
//   extremes from block tables over the buffer, not from its vertex groups
//   one by one. A file whose strips do not overlap builds no table.
// The work follows the size of the buffer, for any starts: `reads`, when
// given, gains the entries, vertex groups and table blocks read.
std::vector<CommandSummary> summarize_commands(const FileBuffer& f, const std::vector<std::int64_t>& starts,
                                               std::int64_t* reads = nullptr);

}  // namespace mdl
