/*
 * Encodes drawn frames one after another into a lossless, endlessly looping WebP held in memory.
 * Each frame is drawn into one reused RGB buffer, imported into a picture and added with its start
 * time; a closing call gives the end time, and the assembled bytes are copied to the caller.
 * frame_start supplies these times and also serves the GIF encoder.
 */
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>

#include "tools/capture/animation_encode.h"

namespace capture {

// Rounds starts rather than delays, so errors do not pile up. At 30 frames a second in hundredths,
// frames 0 to 3 start at 0, 3, 7 and 10, giving delays of 3, 4 and 3; a fixed delay of 3 would end
// 30 frames at 90 instead of 100.
long long frame_start(int k, double rate, int units_per_second) {
    return std::llround(double(k) * units_per_second / rate);
}

namespace {

// libwebp's lossless effort, 0 (fastest) to 9 (smallest). On the sample's
// walk at 512 x 512 (32 frames), measured: level 0 1.39 MB in 0.6 s, 3
// 1.09 MB in 1.8 s, 6 1.06 MB in 3.3 s, 9 1.06 MB in 35 s.
constexpr int kLosslessLevel = 3;

// Frees the picture and the encoder on every way out. The picture is initialised at once, so it
// can be freed even if no frame was imported.
struct AnimEncoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPPicture picture;
    AnimEncoder() { WebPPictureInit(&picture); }
    ~AnimEncoder() {
        WebPPictureFree(&picture);
        if (encoder) WebPAnimEncoderDelete(encoder);
    }
};

}  // namespace

bool encode_webp_animation(const AnimationShape& shape, const FrameDrawer& draw, std::vector<std::uint8_t>& out,
                           std::string& error) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    // The two Init calls return zero when the library's ABI version differs from that of the
    // headers.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config) ||
        !WebPConfigLosslessPreset(&config, kLosslessLevel)) {
        error = "this libwebp does not match the one the program was built with";
        return false;
    }
    options.anim_params.loop_count = 0;  // endless
    AnimEncoder e;
    e.encoder = WebPAnimEncoderNew(shape.width, shape.height, &options);
    if (!e.encoder) {
        error = "cannot start the WebP animation encoder";
        return false;
    }
    std::vector<std::uint8_t> rgb;
    for (int k = 0; k < shape.frames; ++k) {
        draw(k, rgb);
        // Releases the previous frame's pixels before the import allocates new ones.
        WebPPictureFree(&e.picture);
        // Set before the import so that the pixels stay RGB; converting them to YUV would lose
        // colour detail.
        e.picture.use_argb = 1;
        e.picture.width = shape.width;
        e.picture.height = shape.height;
        if (!WebPPictureImportRGB(&e.picture, rgb.data(), shape.width * 3) ||
            !WebPAnimEncoderAdd(e.encoder, &e.picture, static_cast<int>(frame_start(k, shape.rate, 1000)), &config)) {
            error = std::string("WebP encoding of frame ") + std::to_string(k) + " failed: " +
                    WebPAnimEncoderGetError(e.encoder);
            return false;
        }
    }
    // The end of the last frame.
    WebPData data;
    WebPDataInit(&data);
    // A null picture only marks the time. 32 frames at 30 a second end at 1067 ms, so the last,
    // started at 1033, lasts 34 ms.
    if (!WebPAnimEncoderAdd(e.encoder, nullptr, static_cast<int>(frame_start(shape.frames, shape.rate, 1000)),
                            nullptr) ||
        !WebPAnimEncoderAssemble(e.encoder, &data)) {
        error = std::string("WebP animation assembly failed: ") + WebPAnimEncoderGetError(e.encoder);
        WebPDataClear(&data);
        return false;
    }
    // The assembled bytes belong to libwebp's allocation, so they are copied before it is cleared.
    out.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return true;
}

}  // namespace capture
