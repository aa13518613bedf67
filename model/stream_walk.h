// Walks over the two kinds of stream a file holds, for validation: mesh
// command streams and run-length animation value streams. Both remember
// what they learnt per entry, so streams that share entries (meshes that
// share commands, channels that share runs) are walked once and the work
// follows the size of the file.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "model/file_buffer.h"

namespace mdl {

// Extremes of the vertex and normal indices met from a count entry to the
// terminating 0, or the fact that the stream runs off the file first.
struct CommandSummary {
    bool ends = true;
    std::int32_t min_vertex = INT32_MAX, max_vertex = INT32_MIN;
    std::int32_t min_normal = INT32_MAX, max_normal = INT32_MIN;
};

class CommandWalker {
public:
    explicit CommandWalker(const FileBuffer& f) : f_(f) {}
    CommandSummary walk(std::int64_t start);

private:
    const FileBuffer& f_;
    std::unordered_map<std::int64_t, CommandSummary> memo_;
};

// reach(p): the highest frame, counted from the run whose header is at p,
// that the decoder can evaluate with every read inside the file; -1 when not
// even frame 0 can be.
//
// The decoder for frame k reads the header of every run it steps past
// (those whose total <= k, counting down k); in the run that covers k' it
// reads the values up to index min(k' + 1, valid - 1), and at the run's last
// frame also the first value of the next run. That one value may lie just
// past the end of the file, in the buffer's zero padding, when the run
// itself ends at or before the end; nothing else may.
class StreamWalker {
public:
    explicit StreamWalker(const FileBuffer& f) : f_(f) {}
    std::int64_t reach(std::int64_t start);

private:
    const FileBuffer& f_;
    std::unordered_map<std::int64_t, std::int64_t> memo_;
};

}  // namespace mdl
