/*
 * Resamples a palettized texture, loads it into the current GL context and returns its name; the
 * uploader's counter is the state shared between uploads.
 */
#include "model/texture_upload.h"

#include <GL/gl.h>

#include "model/model_format.h"

namespace mdl {

std::int32_t upload_texture(GlTextureUploader& uploader, const std::uint8_t* texture_record, const std::uint8_t* pixels,
                            const std::uint8_t* palette) {
    TextureRecord t{texture_record};
    ResampledTexture image = resample_texture(t.width(), t.height(), pixels, palette);
    const std::int32_t name = uploader.next_texture_name;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    // Only level 0 is supplied, so the minifying filter below must be one without mipmaps; GL's
    // default would leave the texture incomplete.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Post-increment returns the name just bound: a fresh uploader returns 1 and keeps 2 for the
    // next call.
    return uploader.next_texture_name++;
}

TextureUploader gl_texture_uploader(GlTextureUploader& uploader) {
    // The hook carries the uploader's address as `user`, so `uploader` must outlive it.
    return TextureUploader{[](void* user, const std::uint8_t* record, const std::uint8_t* pixels,
                              const std::uint8_t* palette) {
                               return upload_texture(*static_cast<GlTextureUploader*>(user), record, pixels, palette);
                           },
                           &uploader};
}

}  // namespace mdl
