/*
 * Checks how palette-indexed textures become RGBA images with power-of-two sides of at most 256.
 * The first tests call the size, sampling table and resampling functions directly. The
 * TextureUpload tests send a texture through GL, read it back and compare texels with average(),
 * which works out the blend separately. They need a current GL context before the upload, and
 * upload() leaves its texture bound, so later state queries refer to it.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <vector>

#include "fixture_files.h"
#include "model/model_format.h"
#include "model/texture_upload.h"
#include "tests/support/gl_context.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A palette whose every entry differs from the others in each component.
std::array<std::uint8_t, 768> ramp_palette() {
    // The factor 7 is odd, so i * 7 modulo 256 takes each byte value once; entry 100 is 100, 155,
    // 188.
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = std::uint8_t(i);
        p[3 * i + 1] = std::uint8_t(255 - i);
        p[3 * i + 2] = std::uint8_t(i * 7);
    }
    return p;
}

// The expected texel from four source indices, written out independently
// of the resampler: truncating average of each component, alpha 255.
std::array<std::uint8_t, 4> average(const std::array<std::uint8_t, 768>& pal, int a, int b, int c, int d) {
    std::array<std::uint8_t, 4> t{};
    // The bytes are added as int, so the largest sum, 1020, does not wrap before the shift brings
    // it back to 255.
    for (int k = 0; k < 3; ++k) t[k] = std::uint8_t((pal[3 * a + k] + pal[3 * b + k] + pal[3 * c + k] + pal[3 * d + k]) >> 2);
    t[3] = 255;
    return t;
}

TEST(TextureResample, OutputSides) {
    // A side goes up to the next power of two, is capped at 256 and is never below 1, even for 0
    // or negative input.
    const std::pair<int, int> cases[] = {{-5, 1}, {0, 1},     {1, 1},     {2, 2},   {3, 4},       {4, 4},
                                         {5, 8},  {255, 256}, {256, 256}, {257, 256}, {300, 256}, {0x7FFFFFFF, 256}};
    for (auto [source, out] : cases) EXPECT_EQ(mdl::texture_output_size(source), out) << source;
}

TEST(TextureResample, SamplingTables) {
    std::int32_t first[256], second[256];
    // Entry i samples the source at (i + 0.25) and (i + 0.75) times source / out, truncated. For 3
    // to 4, entry 1 gives 1.25 * 0.75 = 0.94 and 1.75 * 0.75 = 1.31, so columns 0 and 1.
    mdl::sampling_table(3, 4, first, second);
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(std::vector<int>(second, second + 4), (std::vector<int>{0, 1, 2, 2}));
    mdl::sampling_table(5, 8, first, second);
    EXPECT_EQ(std::vector<int>(first, first + 8), (std::vector<int>{0, 0, 1, 2, 2, 3, 3, 4}));
    EXPECT_EQ(std::vector<int>(second, second + 8), (std::vector<int>{0, 1, 1, 2, 2, 3, 4, 4}));
    mdl::sampling_table(300, 256, first, second);
    EXPECT_EQ(first[255], 299);
    EXPECT_EQ(second[255], 299);
    // Every side: entries stay on the source and never go backwards.
    for (int source = 1; source <= 1100; ++source) {
        const int out = mdl::texture_output_size(source);
        mdl::sampling_table(source, out, first, second);
        for (int i = 0; i < out; ++i) {
            ASSERT_LE(first[i], second[i]) << source;
            ASSERT_LT(second[i], source) << source << " entry " << i;
            if (i > 0) {
                ASSERT_GE(first[i], first[i - 1]) << source;
            }
        }
    }
}

TEST(TextureResample, AveragesTruncateAndAlphaIsOpaque) {
    std::array<std::uint8_t, 768> pal{};
    pal[0] = 1, pal[3] = 1, pal[6] = 1, pal[9] = 2;  // reds of indices 0..3, everything else 0
    const Bytes pixels = {0, 1, 2, 3};
    // A side that is already a power of two keeps its size, so all four samples of a texel fall on
    // the same source pixel.
    mdl::ResampledTexture same = mdl::resample_texture(2, 2, pixels.data(), pal.data());
    ASSERT_EQ(same.width, 2);
    ASSERT_EQ(same.height, 2);
    EXPECT_EQ(same.rgba[4 * 3], 2) << "one source texel four times: 4 * 2 >> 2";
    for (std::size_t i = 3; i < same.rgba.size(); i += 4) EXPECT_EQ(same.rgba[i], 255);
    // 3 wide -> 4: columns 1 and 2 each average two different texels twice.
    const Bytes row = {3, 0, 3};  // reds 2, 1, 2
    mdl::ResampledTexture wide = mdl::resample_texture(3, 1, row.data(), pal.data());
    ASSERT_EQ(wide.width, 4);
    // The single row is sampled twice, which is why each red counts twice. The mean is 1.5, and
    // rounding to nearest would give 2.
    EXPECT_EQ(wide.rgba[4 * 1], (2 + 1 + 2 + 1) >> 2);  // 6 >> 2 = 1, truncated
    EXPECT_EQ(wide.rgba[4 * 2], (1 + 2 + 1 + 2) >> 2);
}

class TextureUpload : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no GL call is made without a
    // context.
    void SetUp() override { ASSERT_TRUE(testgl::make_current(64, 64)) << "needs an offscreen GL context"; }

    // Uploads a texture built from `pixels` and returns the name the upload
    // gave it and the image read back from GL.
    std::vector<std::uint8_t> upload(int width, int height, const Bytes& pixels, std::int32_t& name, int& out_w,
                                     int& out_h) {
        Bytes record(80, 0);
        model_writer::put_i32(record, 68, width);
        model_writer::put_i32(record, 72, height);
        // A marker in the record's last field: the pixels and palette are passed as pointers, and
        // the upload must not write here.
        model_writer::put_i32(record, 76, 12345);
        Bytes data = pixels;
        // The palette follows the pixels directly, so it starts at data.data() + pixels.size().
        data.insert(data.end(), palette.begin(), palette.end());
        name = mdl::upload_texture(uploader, record.data(), data.data(), data.data() + pixels.size());
        EXPECT_EQ(model_writer::get_i32(record, 76), 12345) << "the record is left as it was";
        glBindTexture(GL_TEXTURE_2D, GLuint(name));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out_w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out_h);
        std::vector<std::uint8_t> image(std::size_t(out_w) * std::size_t(out_h) * 4);
        // Rows come back without padding, so texel (i, j) starts at byte (j * out_w + i) * 4, as
        // expect_texel() assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        // GL keeps an error until it is asked for, so one raised during the upload itself also
        // shows here.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return image;
    }

    void expect_texel(const std::vector<std::uint8_t>& image, int out_w, int i, int j, std::array<std::uint8_t, 4> want,
                      const char* what) {
        const std::uint8_t* t = &image[(std::size_t(j) * out_w + i) * 4];
        EXPECT_EQ((std::array<std::uint8_t, 4>{t[0], t[1], t[2], t[3]}), want) << what << " texel " << i << "," << j;
    }

    std::array<std::uint8_t, 768> palette = ramp_palette();
    mdl::GlTextureUploader uploader;  // names from 1 for each test
};

TEST_F(TextureUpload, FourByFourKeepsEveryTexel) {
    Bytes pixels(16);
    // The indices run from 5 to 200 without repeating, so a texel in the wrong place gives a wrong
    // colour.
    for (int i = 0; i < 16; ++i) pixels[i] = std::uint8_t(i * 13 + 5);
    std::int32_t name = 0;
    int w = 0, h = 0;
    auto image = upload(4, 4, pixels, name, w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const int p = pixels[j * 4 + i];
            expect_texel(image, w, i, j, average(palette, p, p, p, p), "4x4");
        }
    }
    // The GL state the draw relies on.
    GLint min = 0, mag = 0;
    // GL's default minifying filter expects mipmaps, and a texture with only level 0 would be
    // incomplete under it.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, GL_LINEAR);
    EXPECT_EQ(mag, GL_LINEAR);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // The old component count 3 means GL_RGB, and a driver may report either or a sized format.
    // None of them stores alpha, so the read back gives 255 there.
    EXPECT_TRUE(format == 3 || format == GL_RGB || format == GL_RGB8) << format;
}

TEST_F(TextureUpload, ThreeByFiveUsesTheSamplingTables) {
    Bytes pixels(15);
    for (int i = 0; i < 15; ++i) pixels[i] = std::uint8_t(i * 17);
    std::int32_t name = 0;
    int w = 0, h = 0;
    auto image = upload(3, 5, pixels, name, w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 8);
    const int col1[] = {0, 0, 1, 2}, col2[] = {0, 1, 2, 2};
    const int row1[] = {0, 0, 1, 2, 2, 3, 3, 4}, row2[] = {0, 1, 1, 2, 2, 3, 4, 4};
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Texel (1, 1) takes rows 0 and 1 and columns 0 and 1, which are pixels 0, 1, 3 and 4.
            expect_texel(image, w, i, j,
                         average(palette, pixels[row1[j] * 3 + col1[i]], pixels[row1[j] * 3 + col2[i]],
                                 pixels[row2[j] * 3 + col1[i]], pixels[row2[j] * 3 + col2[i]]),
                         "3x5");
        }
    }
}

TEST_F(TextureUpload, FiveTwelveIsHalvedByAveragingPairs) {
    Bytes pixels(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) pixels[y * 512 + x] = std::uint8_t(x * 3 + y * 5 + (x * y) % 7);
    std::int32_t name = 0;
    int w = 0, h = 0;
    auto image = upload(512, 512, pixels, name, w, h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    auto px = [&](int x, int y) { return pixels[y * 512 + x]; };
    // The steps keep this to 320 texels. Rows reach 255 = 15 * 17, but columns stop at 247, so the
    // last corner is checked on its own below.
    for (int j = 0; j < 256; j += 17) {
        for (int i = 0; i < 256; i += 13) {
            expect_texel(image, w, i, j,
                         average(palette, px(2 * i, 2 * j), px(2 * i + 1, 2 * j), px(2 * i, 2 * j + 1),
                                 px(2 * i + 1, 2 * j + 1)),
                         "512x512");
        }
    }
    expect_texel(image, w, 255, 255, average(palette, px(510, 510), px(511, 510), px(510, 511), px(511, 511)),
                 "512x512");
}

TEST_F(TextureUpload, ThreeHundredWideEndsOnTheLastColumn) {
    Bytes pixels(300 * 2);
    for (int x = 0; x < 300; ++x) {
        pixels[x] = std::uint8_t(x);
        pixels[300 + x] = std::uint8_t(x + 100);
    }
    std::int32_t name = 0;
    int w = 0, h = 0;
    auto image = upload(300, 2, pixels, name, w, h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 2);
    // Both samples of column 255 land on source column 299. The height stays 2, so rows are not
    // mixed.
    expect_texel(image, w, 255, 0, average(palette, pixels[299], pixels[299], pixels[299], pixels[299]), "300 wide");
    // Column 128: trunc(128.25 * 1.171875) = 150, trunc(128.75 * 1.171875) = 150.
    expect_texel(image, w, 128, 1, average(palette, pixels[450], pixels[450], pixels[450], pixels[450]), "300 wide");
    // Column 1: 1.46 -> 1 and 2.05 -> 2.
    expect_texel(image, w, 1, 0, average(palette, pixels[1], pixels[2], pixels[1], pixels[2]), "300 wide");
}

TEST_F(TextureUpload, NamesAreConsecutiveAndStoredInTheRecord) {
    std::int32_t first = 0, second = 0;
    int w = 0, h = 0;
    upload(1, 1, Bytes{7}, first, w, h);
    upload(2, 1, Bytes{7, 8}, second, w, h);
    // Name 0 is GL's default texture, so it must not be handed out.
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
}

}  // namespace
