/*
 * Reduces an RGB image to at most 256 colours and one index per pixel. Pixels are first counted
 * into a histogram of distinct colours; if these fit, they become the palette unchanged. Otherwise
 * the histogram is split into boxes, each box is averaged into an entry, and each colour is mapped
 * to the nearest one.
 */
#include "tools/import/palette.h"

#include <algorithm>
#include <unordered_map>

namespace gltf_import {

namespace {

// Red takes the highest byte, and channel() undoes this: in 0x102030, channel 0 is 0x10 and
// channel 2 is 0x30.
std::uint32_t pack(const std::uint8_t* c) { return std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2]; }
int channel(std::uint32_t colour, int c) { return int(colour >> (16 - 8 * c)) & 0xFF; }

struct Entry {
    std::uint32_t colour;
    std::uint64_t count;
};

// A box of the colour cube: entries [begin, end) of the histogram.
struct Box {
    std::size_t begin, end;
    std::uint64_t pixels;
    int axis;   // its longest side
    int range;  // that side's length
};

// Needs at least one entry for the range to make sense. On equal sides the earlier channel stays
// the axis.
Box measure(const std::vector<Entry>& h, std::size_t begin, std::size_t end) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    std::uint64_t pixels = 0;
    for (std::size_t i = begin; i < end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channel(h[i].colour, c));
            hi[c] = std::max(hi[c], channel(h[i].colour, c));
        }
        pixels += h[i].count;
    }
    Box b{begin, end, pixels, 0, hi[0] - lo[0]};
    for (int c = 1; c < 3; ++c) {
        if (hi[c] - lo[c] > b.range) b.axis = c, b.range = hi[c] - lo[c];
    }
    return b;
}

}  // namespace

// Returns the number of entries in use; the rest of the palette stays zero. Bytes past the last
// full triple are ignored, and an empty image gives 0.
int palettize(const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& indices,
              std::array<std::uint8_t, 768>& palette) {
    palette.fill(0);
    const std::size_t count = rgb.size() / 3;
    indices.assign(count, 0);
    // Distinct colours in order of first appearance.
    std::unordered_map<std::uint32_t, std::uint32_t> slot;
    std::vector<Entry> histogram;
    for (std::size_t p = 0; p < count; ++p) {
        // emplace leaves an existing key alone, so `slot` keeps the histogram position given at
        // first sight.
        const auto [it, fresh] = slot.emplace(pack(&rgb[3 * p]), std::uint32_t(histogram.size()));
        if (fresh) histogram.push_back({it->first, 0});
        ++histogram[it->second].count;
    }
    // At most 256 colours means positions up to 255, which fit the one-byte indices.
    if (histogram.size() <= 256) {
        for (std::size_t i = 0; i < histogram.size(); ++i) {
            for (int c = 0; c < 3; ++c) palette[3 * i + std::size_t(c)] = std::uint8_t(channel(histogram[i].colour, c));
        }
        for (std::size_t p = 0; p < count; ++p) indices[p] = std::uint8_t(slot[pack(&rgb[3 * p])]);
        return int(histogram.size());
    }

    // Median cut: split the box of most pixels times its longest side at
    // the pixel median along that side, until there are 256 boxes.
    std::vector<Box> boxes{measure(histogram, 0, histogram.size())};
    while (boxes.size() < 256) {
        std::size_t pick = boxes.size();
        double best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const double score = double(boxes[i].pixels) * boxes[i].range;
            // A box with one entry cannot be split, however many pixels it has.
            if (boxes[i].end - boxes[i].begin > 1 && score > best) best = score, pick = i;
        }
        if (pick == boxes.size()) break;
        const Box b = boxes[pick];
        // Sorts only this box's stretch, so the other boxes keep their entries. The positions in
        // `slot` no longer match from here on; they are replaced below.
        std::sort(histogram.begin() + std::ptrdiff_t(b.begin), histogram.begin() + std::ptrdiff_t(b.end),
                  [axis = b.axis](const Entry& x, const Entry& y) { return channel(x.colour, axis) < channel(y.colour, axis); });
        std::uint64_t seen = 0;
        std::size_t cut = b.begin + 1;
        // Stopping before the last entry leaves both halves non-empty. Counts of 5, 1, 2 cut after
        // the first, as 5 * 2 >= 8; counts of 1, 1, 6 run to the end and cut after the second.
        for (std::size_t i = b.begin; i + 1 < b.end; ++i) {
            seen += histogram[i].count;
            cut = i + 1;
            if (seen * 2 >= b.pixels) break;
        }
        boxes[pick] = measure(histogram, b.begin, cut);
        boxes.push_back(measure(histogram, cut, b.end));
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        double sum[3] = {0, 0, 0};
        for (std::size_t e = boxes[i].begin; e < boxes[i].end; ++e) {
            for (int c = 0; c < 3; ++c) sum[c] += double(channel(histogram[e].colour, c)) * double(histogram[e].count);
        }
        for (int c = 0; c < 3; ++c) {
            // The mean is weighted by pixels and rounded: three pixels of 100 and one of 103 give
            // 100.75, stored as 101.
            palette[3 * i + std::size_t(c)] = std::uint8_t(sum[c] / double(boxes[i].pixels) + 0.5);
        }
    }
    // Each distinct colour to its nearest entry.
    for (const Entry& e : histogram) {
        int best = 0;
        // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry
        // is always taken. Ties keep the lower index.
        int best_distance = 1 << 30;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = channel(e.colour, c) - palette[3 * i + std::size_t(c)];
                d += diff * diff;
            }
            if (d < best_distance) best_distance = d, best = int(i);
        }
        // From here `slot` holds palette indices instead of histogram positions, which the last
        // loop relies on.
        slot[e.colour] = std::uint32_t(best);
    }
    for (std::size_t p = 0; p < count; ++p) indices[p] = std::uint8_t(slot[pack(&rgb[3 * p])]);
    return int(boxes.size());
}

}  // namespace gltf_import
