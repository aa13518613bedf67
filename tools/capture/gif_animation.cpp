#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "tools/capture/animation_encode.h"

namespace capture {

namespace {

// The palette is chosen from at most this many pixels, taken evenly from all
// frames: enough to weigh every colour by how much of the picture it covers,
// few enough for giflib's quantiser to take them in one buffer.
constexpr std::size_t kPaletteSample = std::size_t(1) << 22;

struct Palette {
    std::array<GifColorType, 256> colours{};
    int size = 0;
    // The nearest colour of each 5-bit-a-channel cube, found when first asked.
    std::array<std::int16_t, 1 << 15> nearest;

    Palette() { nearest.fill(-1); }

    GifByteType index_of(const std::uint8_t* p) {
        const int cube = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
        if (nearest[cube] < 0) {
            // The cube's centre against every colour: the same answer for every
            // pixel of the cube, in every frame.
            const int r = (p[0] & ~7) + 4, g = (p[1] & ~7) + 4, b = (p[2] & ~7) + 4;
            int best = 0, best_distance = 1 << 30;
            for (int i = 0; i < size; ++i) {
                const int dr = r - colours[i].Red, dg = g - colours[i].Green, db = b - colours[i].Blue;
                const int d = dr * dr + dg * dg + db * db;
                if (d < best_distance) best = i, best_distance = d;
            }
            nearest[cube] = static_cast<std::int16_t>(best);
        }
        return static_cast<GifByteType>(nearest[cube]);
    }
};

// Median cut over a sample of every frame's pixels; each colour is then the
// mean of the sample's pixels that fell to it, so that a flat background
// keeps its exact colour rather than its cube's corner.
bool choose_palette(const AnimationShape& shape, const FrameDrawer& draw, Palette& palette, std::string& error) {
    const std::size_t frame_pixels = std::size_t(shape.width) * shape.height;
    const std::size_t total = frame_pixels * shape.frames;
    const std::size_t step = (total + kPaletteSample - 1) / kPaletteSample;
    std::vector<GifByteType> red, green, blue;
    red.reserve(total / step + 1), green.reserve(total / step + 1), blue.reserve(total / step + 1);
    std::vector<std::uint8_t> rgb;
    std::size_t next = 0;  // the next sampled pixel, counted over all frames
    for (int k = 0; k < shape.frames; ++k) {
        draw(k, rgb);
        const std::size_t first = frame_pixels * k;
        for (; next < first + frame_pixels; next += step) {
            const std::uint8_t* p = rgb.data() + (next - first) * 3;
            red.push_back(p[0]), green.push_back(p[1]), blue.push_back(p[2]);
        }
    }
    std::vector<GifByteType> indices(red.size());
    int size = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(red.size()), 1, &size, red.data(), green.data(), blue.data(),
                          indices.data(), palette.colours.data()) == GIF_ERROR) {
        error = "GIF palette quantisation failed";
        return false;
    }
    std::array<std::array<std::uint64_t, 4>, 256> sums{};
    for (std::size_t i = 0; i < indices.size(); ++i) {
        auto& s = sums[indices[i]];
        s[0] += red[i], s[1] += green[i], s[2] += blue[i], s[3] += 1;
    }
    palette.size = 0;
    for (const auto& s : sums) {
        if (s[3] == 0) continue;
        GifColorType& c = palette.colours[palette.size++];
        c.Red = static_cast<GifByteType>((s[0] + s[3] / 2) / s[3]);
        c.Green = static_cast<GifByteType>((s[1] + s[3] / 2) / s[3]);
        c.Blue = static_cast<GifByteType>((s[2] + s[3] / 2) / s[3]);
    }
    return true;
}

int append_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel where `a` and `b` differ.
Rect changed_rect(const std::vector<GifByteType>& a, const std::vector<GifByteType>& b, int width, int height) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const GifByteType* ra = a.data() + std::size_t(y) * width;
        const GifByteType* rb = b.data() + std::size_t(y) * width;
        if (std::memcmp(ra, rb, width) == 0) continue;
        top = std::min(top, y), bottom = y;
        int x0 = 0, x1 = width - 1;
        while (ra[x0] == rb[x0]) ++x0;
        while (ra[x1] == rb[x1]) --x1;
        left = std::min(left, x0), right = std::max(right, x1);
    }
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class GifWriter {
public:
    GifWriter(const AnimationShape& shape, std::vector<std::uint8_t>& out) : shape_(shape), out_(out) {}
    ~GifWriter() {
        if (gif_) EGifCloseFile(gif_, nullptr);
        if (map_) GifFreeMapObject(map_);
    }

    bool start(const Palette& palette, std::string& error) {
        int code = 0;
        gif_ = EGifOpen(&out_, append_bytes, &code);
        if (!gif_) return fail(code, error);
        // A colour table holds a power of two of entries; the unused ones stay black.
        std::array<GifColorType, 256> table = palette.colours;
        map_ = GifMakeMapObject(1 << GifBitSize(std::max(palette.size, 2)), table.data());
        if (!map_) return fail(E_GIF_ERR_NOT_ENOUGH_MEM, error);
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, shape_.width, shape_.height, 8, 0, map_) == GIF_ERROR) {
            return fail(gif_->Error, error);
        }
        // The NETSCAPE2.0 block: loop forever (count 0).
        static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType kLoop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
            return fail(gif_->Error, error);
        }
        return true;
    }

    // The part of `frame` that differs from the picture so far, shown for
    // `delay` hundredths of a second over what is left of the one before.
    bool put(const std::vector<GifByteType>& frame, const std::vector<GifByteType>* before, int delay,
             std::string& error) {
        // The caller merges equal frames, so a frame after the first always
        // changes something.
        const Rect r = before ? changed_rect(frame, *before, shape_.width, shape_.height)
                              : Rect{0, 0, shape_.width, shape_.height};
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delay;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
            EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR) {
            return fail(gif_->Error, error);
        }
        for (int y = r.top; y < r.top + r.height; ++y) {
            auto* row = const_cast<GifByteType*>(frame.data() + std::size_t(y) * shape_.width + r.left);
            if (EGifPutLine(gif_, row, r.width) == GIF_ERROR) return fail(gif_->Error, error);
        }
        return true;
    }

    bool finish(std::string& error) {
        int code = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &code) == GIF_ERROR) return fail(code, error);
        return true;
    }

private:
    bool fail(int code, std::string& error) {
        const char* why = GifErrorString(code);
        error = std::string("GIF encoding failed: ") + (why ? why : "unknown error");
        return false;
    }

    const AnimationShape& shape_;
    std::vector<std::uint8_t>& out_;
    GifFileType* gif_ = nullptr;
    ColorMapObject* map_ = nullptr;
};

}  // namespace

bool encode_gif_animation(const AnimationShape& shape, const FrameDrawer& draw, std::vector<std::uint8_t>& out,
                          std::string& error) {
    auto palette = std::make_unique<Palette>();
    if (!choose_palette(shape, draw, *palette, error)) return false;
    out.clear();
    GifWriter writer(shape, out);
    if (!writer.start(*palette, error)) return false;

    const std::size_t pixels = std::size_t(shape.width) * shape.height;
    // `shown` is the picture the frames written so far leave; `pending` waits
    // until the next frame tells whether it lasts longer.
    std::vector<GifByteType> shown(pixels), pending(pixels), current(pixels);
    bool have_shown = false, have_pending = false;
    long long pending_start = 0;
    std::vector<std::uint8_t> rgb;
    auto put_pending = [&](long long end) {
        if (!writer.put(pending, have_shown ? &shown : nullptr, static_cast<int>(end - pending_start), error)) {
            return false;
        }
        shown.swap(pending);
        have_shown = true;
        return true;
    };
    for (int k = 0; k < shape.frames; ++k) {
        draw(k, rgb);
        for (std::size_t i = 0; i < pixels; ++i) current[i] = palette->index_of(rgb.data() + i * 3);
        if (have_pending && current == pending) continue;  // the same picture: the pending frame lasts longer
        const long long start = frame_start(k, shape.rate, 100);
        if (have_pending && !put_pending(start)) return false;
        pending.swap(current);
        pending_start = start;
        have_pending = true;
    }
    if (!put_pending(frame_start(shape.frames, shape.rate, 100))) return false;
    return writer.finish(error);
}

}  // namespace capture
