/*
 * Decodes an animated WebP or GIF into an Animation whose frames are full RGB pictures with a
 * start and a duration. The WebP path takes composed canvases from libwebp and drops the alpha
 * byte after checking it is 255. The GIF path composes by itself, painting each frame's rectangle
 * onto one running canvas and storing a copy. Both count time from 0 and, on failure, release any
 * library handle they hold and give the reason in error. Failures before out is reset leave it
 * untouched; later ones leave the frames decoded so far.
 */
#include "tests/support/animation_decode.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace testanim {

bool read_webp(const std::string& path, Animation& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        error = "cannot read " + path;
        return false;
    }
    // WebPData points into bytes without owning them, so the vector has to outlive the decoder.
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        if (decoder) WebPAnimDecoderDelete(decoder);
        error = path + " is not an animated WebP libwebp reads";
        return false;
    }
    out = Animation{};
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    out.loop_count = static_cast<int>(info.loop_count);
    long long start = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int end = 0;  // the decoder gives each frame's end time
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &end)) {
            WebPAnimDecoderDelete(decoder);
            error = "frame " + std::to_string(out.frames.size()) + " of " + path + " does not decode";
            return false;
        }
        Frame f;
        f.image.width = out.width;
        f.image.height = out.height;
        f.image.rgb.resize(std::size_t(out.width) * out.height * 3);
        for (std::size_t i = 0; i < std::size_t(out.width) * out.height; ++i) {
            // rgba belongs to the decoder and is reused for the next frame, so the pixels are
            // copied out here, three bytes of every four.
            std::memcpy(&f.image.rgb[i * 3], rgba + i * 4, 3);
            if (rgba[i * 4 + 3] != 255) {
                WebPAnimDecoderDelete(decoder);
                error = "frame " + std::to_string(out.frames.size()) + " has a pixel that is not opaque";
                return false;
            }
        }
        f.start = start;
        // End times of 40 and 100 ms give frame 0 start 0 and duration 40, frame 1 start 40 and
        // duration 60.
        f.duration = end - start;
        start = end;
        out.frames.push_back(std::move(f));
    }
    WebPAnimDecoderDelete(decoder);
    return true;
}

namespace {

std::string gif_error(int code) {
    const char* why = GifErrorString(code);
    return why ? why : "unknown giflib error " + std::to_string(code);
}

}  // namespace

bool read_gif(const std::string& path, Animation& out, std::string& error) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        error = "cannot open " + path + ": " + gif_error(code);
        return false;
    }
    auto fail = [&](const std::string& why) {
        DGifCloseFile(gif, nullptr);
        error = path + ": " + why;
        return false;
    };
    // The message is built before fail closes the file, so gif->Error is read while gif still
    // exists.
    if (DGifSlurp(gif) == GIF_ERROR) return fail(gif_error(gif->Error));
    if (!gif->SColorMap) return fail("no global colour table");
    out = Animation{};
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    // Set before the background lookup, which takes the index modulo this count so that one past
    // the table wraps back into it.
    out.palette_size = gif->SColorMap->ColorCount;
    // What the frames leave on the canvas; nothing shown yet is the
    // background colour.
    const GifColorType background = gif->SColorMap->Colors[gif->SBackGroundColor % out.palette_size];
    testimg::Image canvas{out.width, out.height, {}};
    for (int i = 0; i < out.width * out.height; ++i) {
        canvas.rgb.insert(canvas.rgb.end(), {background.Red, background.Green, background.Blue});
    }
    long long start = 0;
    for (int n = 0; n < gif->ImageCount; ++n) {
        const SavedImage& image = gif->SavedImages[n];
        // The loop count takes two blocks, the application's name and then its data, so the scan
        // looks at neighbouring pairs and stops one short of the end. Data bytes 1, 5, 0 give a
        // count of 5, low byte first.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1) {
                out.loop_count = next.Bytes[1] | next.Bytes[2] << 8;
            }
        }
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, n, &gcb) == GIF_ERROR) return fail("frame " + std::to_string(n) + " has no delay");
        // The writer keeps every frame over the ones before; other disposals
        // would need a canvas of their own, and are not expected.
        if (gcb.DisposalMode != DISPOSE_DO_NOT && gcb.DisposalMode != DISPOSAL_UNSPECIFIED) {
            return fail("frame " + std::to_string(n) + " has disposal mode " + std::to_string(gcb.DisposalMode));
        }
        const GifImageDesc& d = image.ImageDesc;
        // Keeps the canvas writes below in bounds: on a picture 10 wide, Left 6 with Width 4
        // passes and Width 5 is refused.
        if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width || d.Top + d.Height > out.height) {
            return fail("frame " + std::to_string(n) + " lies outside the picture");
        }
        if (d.Interlace) return fail("frame " + std::to_string(n) + " is interlaced");
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        out.local_palettes = out.local_palettes || d.ColorMap != nullptr;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[std::size_t(y) * d.Width + x];
                // giflib sets TransparentColor to -1 when the frame has none, which no index from
                // 0 to 255 matches. A skipped pixel keeps what earlier frames left there.
                if (index == gcb.TransparentColor) continue;
                if (index >= map->ColorCount) return fail("a pixel's index lies past the colour table");
                const GifColorType& c = map->Colors[index];
                std::uint8_t* p = canvas.rgb.data() + (std::size_t(d.Top + y) * out.width + d.Left + x) * 3;
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        }
        // canvas is copied, so later frames can go on painting it without changing this one.
        out.frames.push_back(Frame{canvas, start, gcb.DelayTime});
        start += gcb.DelayTime;
    }
    DGifCloseFile(gif, nullptr);
    return true;
}

}  // namespace testanim
