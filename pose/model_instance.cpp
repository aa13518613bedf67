// Loading and the settings of the displayed model.
#include "pose/model_instance.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/model_rules.h"
#include "model/texture_upload.h"

mdl::LoadError ModelInstance::load(const std::string& path, mdl::GlTextureUploader& uploader) {
    return load_with(path, mdl::read_disk_file, mdl::gl_texture_uploader(uploader));
}

mdl::LoadError ModelInstance::load_with(const std::string& path, mdl::FileReader reader, mdl::TextureUploader upload) {
    mdl::ModelFiles files;
    mdl::LoadError err = mdl::load_model_files(path, reader, upload, files);
    if (err) return err;
    header = std::move(files.main);
    texture_file = std::move(files.texture_file);
    texture_names = std::move(files.texture_names);
    for (int g = 0; g < mdl::kMaxGroups; ++g) group_data[g] = std::move(files.groups[g]);
    texture_source = files.uses_texture_file ? &texture_file : &header;
    return err;
}

mdl::SequenceRecord ModelInstance::sequence_record(int index) const {
    return mdl::SequenceRecord{header.data() + main_header().sequence_offset() +
                               std::size_t(index) * mdl::SequenceRecord::kSize};
}

mdl::BoneRecord ModelInstance::bone_record(int index) const {
    return mdl::BoneRecord{header.data() + main_header().bone_offset() + std::size_t(index) * mdl::BoneRecord::kSize};
}

mdl::ControllerRecord ModelInstance::controller_record(int index) const {
    return mdl::ControllerRecord{header.data() + main_header().controller_offset() +
                                 std::size_t(index) * mdl::ControllerRecord::kSize};
}

void ModelInstance::apply_start_settings() {
    select_sequence(0);
    for (int c = 0; c < 4; ++c) set_controller(c, 0.0);
    set_aux_channel(0.0);
}

void ModelInstance::select_sequence(std::int32_t index) {
    const std::int32_t n = sequence_total();
    if (index >= n) {
        index = 0;
    } else if (index < 0) {
        index = n - 1;
    }
    sequence = index;
    frame = 0.0f;
}

namespace {

// The record of the current sequence. `sequence` is kept in range by
// select_sequence; one set from outside is read as sequence 0, as pose
// evaluation does, rather than past the sequence array.
mdl::SequenceRecord current_record(const ModelInstance& m) {
    const std::int32_t n = m.sequence_total();
    return m.sequence_record(m.sequence >= 0 && m.sequence < n ? m.sequence : 0);
}

bool is_rotational(std::int32_t type) { return (type & mdl::CTL_ROTATION_MASK) != 0; }

// Brings a rotational value near its range: a range wider than 359 degrees
// takes the value into [0, 360], a narrower one within 180 of its middle.
double wrap_rotation(double value, double start, double end) {
    if (end < start) value = -value;
    if (end > start + 359) {
        if (value > 360) {
            value -= std::trunc(value * (1.0 / 360)) * 360;
        } else if (value < 0) {
            value += std::trunc(-value * (1.0 / 360) + 1) * 360;
        }
    } else {
        const double mid = (start + end) / 2;
        if (value > mid + 180) value -= 360;
        if (value < mid - 180) value += 360;
    }
    return value;
}

// The byte setting for a value in [start, end], 0 .. top. The quotient is
// kept in double and only a clamped value is converted: an empty range
// (end == start, whose quotient is infinite or undefined) and a NaN give 0.
int quantise(double value, double start, double end, int top) {
    if (end == start) return 0;
    const double q = top * (value - start) / (end - start);
    if (std::isnan(q) || q <= 0) return 0;
    if (q >= top) return top;
    return static_cast<int>(q);
}

double unquantise(int setting, double start, double end, int top) { return start + setting * (end - start) / top; }

}  // namespace

double ModelInstance::set_controller(int channel, double value) {
    // Channels 4 and beyond are not user controller channels (4 is the
    // auxiliary channel, with its own setter).
    if (channel < 0 || channel > 3) return value;
    const std::int32_t count = main_header().controller_count();
    for (std::int32_t j = 0; j < count; ++j) {
        mdl::ControllerRecord c = controller_record(j);
        if (c.channel() != channel) continue;
        const double start = c.start(), end = c.end();
        if (is_rotational(c.type())) value = wrap_rotation(value, start, end);
        const int setting = quantise(value, start, end, 255);
        controller_setting[channel] = static_cast<std::uint8_t>(setting);
        return unquantise(setting, start, end, 255);
    }
    return value;
}

double ModelInstance::set_aux_channel(double value) {
    const std::int32_t count = main_header().controller_count();
    for (std::int32_t j = 0; j < count; ++j) {
        mdl::ControllerRecord c = controller_record(j);
        if (c.channel() != 4) continue;
        const double start = c.start(), end = c.end();
        if (is_rotational(c.type())) value = wrap_rotation(value, start, end);
        // 64 steps, top included.
        const int setting = quantise(value, start, end, 64);
        aux_setting = static_cast<std::uint8_t>(setting);
        return unquantise(setting, start, end, 64);
    }
    return value;
}

double ModelInstance::set_blend(int axis, double value) {
    if (axis < 0 || axis > 1) return value;
    mdl::SequenceRecord s = current_record(*this);
    const std::int32_t type = s.blend_type(axis);
    if (type == 0) return value;
    const double start = s.blend_start(axis), end = s.blend_end(axis);
    // A full-turn range is wrapped into [0, 360] as the controller setters do.
    if (is_rotational(type)) value = wrap_rotation(value, start, end);
    const int setting = quantise(value, start, end, 255);
    blend_setting[axis] = static_cast<std::uint8_t>(setting);
    return unquantise(setting, start, end, 255);
}

float playback_frame(double frame, std::int32_t frame_count) {
    // The frame is stored as float before wrapping; one beyond float range
    // (or NaN from a NaN dt) would be undefined to store, and restarts at 0.
    if (!std::isfinite(frame) || std::fabs(frame) > FLT_MAX) return 0.0f;
    if (frame_count <= 1) return 0.0f;
    double f = static_cast<float>(frame);
    const double span = frame_count - 1.0;
    f -= std::trunc(f / span) * span;
    return static_cast<float>(f);
}

void ModelInstance::advance(double dt) {
    if (dt > 0.1) dt = 0.1;
    const mdl::SequenceRecord s = current_record(*this);
    frame = playback_frame(frame + s.fps() * dt, s.frame_count());
}

std::string_view ModelInstance::sequence_name() const {
    // A name may fill its 32 bytes without a terminator; it ends there.
    return mdl::sequence_name(current_record(*this));
}

std::int32_t ModelInstance::sequence_length_ms() const {
    mdl::SequenceRecord s = current_record(*this);
    const std::int32_t n = s.frame_count();
    if (n < 2) return 0;
    const double ms = (n - 1.0) / s.fps() * 1000;
    // fps 0 gives an infinite length, reported as 0; a tiny fps is capped
    // rather than converted out of range.
    if (!std::isfinite(ms)) return 0;
    if (ms >= 2147483647.0) return 2147483647;
    if (ms <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(ms);
}

std::int32_t ModelInstance::sequence_total() const { return main_header().sequence_count(); }
