// Reading a mesh's command stream: its strips and fans, and their vertex
// groups. Every program that walks a command stream (drawing, export, the
// report, validation) reads it through these, so the count's sign, the
// group's field offsets and the step to the next count entry are written
// once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/model_format.h"

namespace mdl {

// One vertex group: vertex index, normal index (both within the submodel),
// then the texel coordinates s and t.
struct CommandGroup {
    static constexpr std::size_t kSize = kCommandGroupSize;
    static constexpr std::size_t kVertex = 0, kNormal = 2, kS = 4, kT = 6;

    const std::uint8_t* at;

    std::int16_t vertex() const { return load_i16(at + kVertex); }
    std::int16_t normal() const { return load_i16(at + kNormal); }
    std::int16_t s() const { return load_i16(at + kS); }
    std::int16_t t() const { return load_i16(at + kT); }
};
static_assert(CommandGroup::kT + 2 == CommandGroup::kSize);

// Steps through the vertex groups of one strip or fan.
class CommandGroupIterator {
public:
    explicit CommandGroupIterator(const std::uint8_t* at) : at_(at) {}
    CommandGroup operator*() const { return CommandGroup{at_}; }
    CommandGroupIterator& operator++() {
        at_ += CommandGroup::kSize;
        return *this;
    }
    bool operator!=(const CommandGroupIterator& o) const { return at_ != o.at_; }

private:
    const std::uint8_t* at_;
};

// One strip or fan, read from its count entry n: |n| vertex groups follow
// the entry, a fan when n < 0. A count of 0 ends the stream: the strip is
// then empty and false.
struct CommandStrip {
    const std::uint8_t* groups;  // the first vertex group, just past the count entry
    int count;                   // vertex groups
    bool fan;

    explicit operator bool() const { return count != 0; }
    CommandGroup group(int i) const { return CommandGroup{groups + std::size_t(i) * CommandGroup::kSize}; }
    CommandGroupIterator begin() const { return CommandGroupIterator{groups}; }
    CommandGroupIterator end() const { return CommandGroupIterator{next_entry()}; }
    // The count entry that follows the strip's last group.
    const std::uint8_t* next_entry() const { return groups + std::size_t(count) * CommandGroup::kSize; }
    // Bytes from the strip's count entry to the next count entry.
    std::int64_t bytes() const {
        return std::int64_t(kCommandEntrySize) + std::int64_t(count) * std::int64_t(CommandGroup::kSize);
    }
    // Triangles the strip or fan draws: each group past the second adds one.
    int triangles() const { return count >= 3 ? count - 2 : 0; }
};

// The strip or fan whose count entry is at `entry`. Reads the count entry
// only; its groups are for the caller to bound (bytes()) where the stream
// was not validated.
inline CommandStrip strip_at(const std::uint8_t* entry) {
    const int n = load_i16(entry);
    return CommandStrip{entry + kCommandEntrySize, n < 0 ? -n : n, n < 0};
}

// The strips of a stream that validation has proved to end inside its
// buffer: `for (CommandStream s{p}; const CommandStrip strip = s.next();)`.
class CommandStream {
public:
    explicit CommandStream(const std::uint8_t* first_entry) : at_(first_entry) {}
    // The next strip or fan; an empty one at the closing 0.
    CommandStrip next() {
        const CommandStrip s = strip_at(at_);
        at_ = s.next_entry();
        return s;
    }

private:
    const std::uint8_t* at_;
};

}  // namespace mdl
