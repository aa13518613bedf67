// The displayed model: its file buffers and the settings that decide its pose.
//
// Members are defined where their work lives: loading and the settings in
// pose/model_instance.cpp, pose evaluation in pose/pose.cpp,
// pose/anim_decode.cpp and pose/controller_adjust.cpp, lighting and
// drawing in render/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/file_buffer.h"
#include "model/model_format.h"
#include "model/model_loader.h"
#include "model/texture_upload.h"
#include "pose/math3d.h"
#include "pose/pose.h"

struct DrawContext;

struct ModelInstance {
    // Fields, in the order of the format's instance record; body_total() and
    // body() read the two body fields.
    std::int32_t body_span = 0;    // submodel_count * body_divisor of the last part drawn
    Vec3 origin{};                 // placement, stays (0, 0, 0)
    Vec3 angles{};                 // placement angles in degrees, stays (0, 0, 0)
    std::int32_t sequence = 0;
    float frame = 0.0f;
    std::int32_t body_number = 0;
    std::int32_t skin = 0;
    std::uint8_t controller_setting[4] = {};
    std::uint8_t blend_setting[2] = {};
    std::uint8_t aux_setting = 0;
    mdl::FileBuffer header;                          // the main file
    mdl::SubmodelRecord submodel{nullptr};           // the submodel being drawn
    const mdl::FileBuffer* texture_source = nullptr; // &header or &texture_file
    mdl::FileBuffer group_data[mdl::kMaxGroups];     // entry 0 unused
    float adjust[mdl::kMaxControllers] = {};

    // Pose evaluation's output and scratch (pose/pose.h).
    PoseContext pose;

    // Storage for the texture companion when the main file has no textures.
    mdl::FileBuffer texture_file;
    // The texture object name of each texture record of texture_source, as
    // the upload returned it; the buffers stay the files' bytes.
    mdl::TextureNames texture_names;

    ModelInstance() = default;
    ModelInstance(const ModelInstance&) = delete;  // texture_source points into this object
    ModelInstance& operator=(const ModelInstance&) = delete;

    // Loading (pose/model_instance.cpp). `load` reads from disk and uploads
    // through GL with `uploader`'s names; `load_with` takes caller-chosen
    // hooks. Both return the failure; printing it and ending the process is
    // the programs' business.
    [[nodiscard]] mdl::LoadError load(const std::string& path, mdl::GlTextureUploader& uploader);
    [[nodiscard]] mdl::LoadError load_with(const std::string& path, mdl::FileReader reader,
                                           mdl::TextureUploader upload);

    // Typed views of the loaded buffers.
    mdl::ModelHeader main_header() const { return mdl::ModelHeader{header.data()}; }
    mdl::ModelHeader texture_header() const { return mdl::ModelHeader{texture_source->data()}; }
    mdl::SequenceRecord sequence_record(int index) const;
    mdl::BoneRecord bone_record(int index) const;
    mdl::ControllerRecord controller_record(int index) const;

    // Settings (pose/model_instance.cpp).
    // The settings every program starts a model with: sequence 0, controller
    // channels 0 to 3 and the auxiliary channel at the value 0.
    void apply_start_settings();
    void select_sequence(std::int32_t index);
    std::int32_t current_sequence() const { return sequence; }
    double set_controller(int channel, double value);
    double set_aux_channel(double value);
    double set_blend(int axis, double value);
    void advance(double dt);
    // A view into the main file's buffer: no copy on the per-frame path.
    std::string_view sequence_name() const;
    std::int32_t sequence_length_ms() const;
    std::int32_t sequence_total() const;
    std::int32_t body_total() const { return body_span; }
    std::int32_t body() const { return body_number; }
    void set_body(std::int32_t b) { body_number = b; }

    // Pose evaluation (pose/pose.cpp).
    void compute_pose();
    void compute_adjust();

    // Lighting and chrome (render/lighting.cpp), into the caller's context.
    void setup_lights(DrawContext& dc) const;
    float shade_normal(const DrawContext& dc, int bone, std::int32_t flags, const Vec3& normal) const;
    void chrome_coords(DrawContext& dc, int bone, const Vec3& normal, std::int32_t st[2]) const;

    // Drawing (render/draw.cpp). The context holds the light and the scratch
    // arrays; the caller owns it, allocated once, so drawing allocates nothing.
    void draw(DrawContext& dc);
    void select_submodel(int part);
    void draw_submodel(DrawContext& dc);
};

// The frame playback holds for a running frame `frame` of a sequence of
// `frame_count` frames, the rule advance() keeps the clock by and every tool
// sets a frame by: the frame is stored as float, then wrapped by the span
// frame_count - 1, so 0 <= result < span for frames from 0 up to about 2^53
// (beyond, the remainder is no longer exact, and pose evaluation reads the
// last frame for anything past it). Negative frames wrap into (-span, 0];
// a non-finite frame, one beyond float range, or a sequence of fewer than
// two frames gives 0.
float playback_frame(double frame, std::int32_t frame_count);
