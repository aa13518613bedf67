// Texture names count from 1 in upload order for one uploader, across files;
// a fresh uploader starts at 1 again.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "fixture_files.h"
#include "model/texture_upload.h"
#include "pose/model_instance.h"
#include "tests/support/gl_context.h"

namespace {

TEST(TextureNames, CountFromOneAcrossFiles) {
    ASSERT_TRUE(testgl::make_current(64, 64)) << "needs an offscreen GL context";

    model_writer::Model two = fixture::minimal_model();
    two.textures = {fixture::solid_texture(4, 4, 1), fixture::solid_texture(8, 2, 2)};
    fixture::serve(model_writer::build(two), "two.mdl");
    mdl::GlTextureUploader uploader;
    static ModelInstance first;
    // The count lives in `uploader`, which is shared by both loads, so the second file carries on
    // from the first.
    mdl::LoadError err = first.load_with("two.mdl", fixture::memory_reader, mdl::gl_texture_uploader(uploader));
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(fixture::reads, std::vector<std::string>{"two.mdl"});
    EXPECT_EQ(first.texture_names, (std::vector<std::int32_t>{1, 2}));

    model_writer::Model one = fixture::minimal_model();
    one.textures = {fixture::solid_texture(16, 16, 3)};
    // The textures now go to a second file, so the load reads both one.mdl and oneT.mdl. The list
    // compared below holds the reads of this load alone.
    one.separate_textures = true;
    fixture::serve(model_writer::build(one), "one.mdl");
    static ModelInstance second;
    err = second.load_with("one.mdl", fixture::memory_reader, mdl::gl_texture_uploader(uploader));
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(fixture::reads, (std::vector<std::string>{"one.mdl", "oneT.mdl"}));
    EXPECT_EQ(second.texture_names, std::vector<std::int32_t>{3});

    // glIsTexture is true only for a name that has been bound, so this shows the names exist in GL
    // and are not just counted.
    for (GLuint name = 1; name <= 3; ++name) EXPECT_TRUE(glIsTexture(name)) << name;
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, 2);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 8) << "name 2 holds the second texture of the first file";

    // A new uploader is a new count.
    mdl::GlTextureUploader fresh;
    static ModelInstance third;
    // The same GL context is still current, so this load takes names 1 and 2 again and replaces
    // their images.
    fixture::serve(model_writer::build(two), "again.mdl");
    err = third.load_with("again.mdl", fixture::memory_reader, mdl::gl_texture_uploader(fresh));
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(third.texture_names, (std::vector<std::int32_t>{1, 2}));
    // This is the next name to hand out: two uploads from 1 leave 3, three leave 4.
    EXPECT_EQ(fresh.next_texture_name, 3);
    EXPECT_EQ(uploader.next_texture_name, 4);
}

}  // namespace
