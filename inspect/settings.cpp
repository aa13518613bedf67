/*
 * Applies changes to the model and keeps in Settings the values its setters returned, so the
 * widgets show what the model took, not what was asked. Frame, body and skin live in the model
 * alone. Blends belong to the current sequence, so the sequence has to be selected before they are
 * set. Names and counts are read from the model's records by offset, mostly without range checks,
 * and carry_settings replays the same setters to move the state to another model.
 */
#include "inspect/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "model/model_rules.h"
#include "tools/common/viewer_setup.h"

namespace inspect {

namespace {

constexpr std::size_t kPartNameSize = 64;  // body part and submodel names

// The search stops at the field's end: a name that fills all its bytes has no terminator, and a
// plain C string read would run on into the next field.
std::string record_name(const std::uint8_t* at, std::size_t field) {
    const void* nul = std::memchr(at, 0, field);
    const std::size_t len = nul ? std::size_t(static_cast<const std::uint8_t*>(nul) - at) : field;
    return std::string(reinterpret_cast<const char*>(at), len);
}

// The part is not checked; it must be from 0 to body_part_count - 1, or the record lies outside
// the table.
mdl::BodyPartRecord part_record(const ModelInstance& m, int part) {
    return mdl::BodyPartRecord{m.header.data() + m.main_header().body_part_offset() +
                               std::size_t(part) * mdl::BodyPartRecord::kSize};
}

void reset_blends(ModelInstance& m, Settings& s) {
    for (int axis = 0; axis < 2; ++axis) set_blend_value(m, s, axis, 0.0);
}

}  // namespace

void apply_start(ModelInstance& m, Settings& s) {
    m.apply_start_settings();
    for (int c = 0; c < 4; ++c) s.controller[c] = m.set_controller(c, 0.0);
    s.aux = m.set_aux_channel(0.0);
    reset_blends(m, s);
}

void choose_sequence(ModelInstance& m, Settings& s, int index) {
    // Selected first, because set_blend_value asks the current sequence which axes it blends on.
    m.select_sequence(index);
    reset_blends(m, s);
}

float wrap_frame(double frame, int frames) {
    // Fewer than two frames would make the span 0 or less, and fmod by 0 gives no number.
    if (frames < 2 || !std::isfinite(frame)) return 0.0f;
    if (frame >= 0) return playback_frame(frame, frames);
    const double span = frames - 1.0;
    // fmod keeps the sign of a negative frame, so one span is added. With 11 frames the span is
    // 10: -1 becomes 9, while -10 gives 0 + 10 = 10, which the next line turns into 0.
    double f = std::fmod(frame, span) + span;  // in (0, span]
    if (f >= span) f = 0.0;
    return playback_frame(f, frames);
}

int frame_count(const ModelInstance& m) { return m.sequence_record(m.current_sequence()).frame_count(); }

void set_frame(ModelInstance& m, double frame) { m.frame = wrap_frame(frame, frame_count(m)); }

void step_frame(ModelInstance& m, int direction) {
    const double f = m.frame;
    // Lands on whole frames: from 3.4 a step goes to 4 or back to 3, from 3 to 4 or 2. Back from 0
    // asks for -1, which set_frame wraps.
    set_frame(m, direction > 0 ? std::floor(f) + 1.0 : std::ceil(f) - 1.0);
}

void play_time(ModelInstance& m, const Settings& s, double dt) {
    // Written as !(dt > 0) so that a NaN time is turned away as well as zero and negative ones.
    if (!s.playing || !(dt > 0)) return;
    // advance() limits each call to 0.1 s, so a fast speed is advanced in
    // pieces: 4x of a stalled frame moves 0.4 s of animation, not 0.1 s.
    double left = std::min(dt, kMaxFrameTime) * s.speed;
    while (left > 0) {
        // The last piece equals what is left, so the subtraction gives exactly 0 and the loop
        // ends.
        const double piece = std::min(left, kMaxFrameTime);
        m.advance(piece);
        left -= piece;
    }
}

double set_speed(Settings& s, double speed) {
    // Infinity and NaN become normal speed; infinity does not go to the maximum as clamping would
    // have it.
    s.speed = std::isfinite(speed) ? std::clamp(speed, kMinSpeed, kMaxSpeed) : 1.0;
    return s.speed;
}

double set_controller_value(ModelInstance& m, Settings& s, int index, double value) {
    if (index < 0 || index >= m.main_header().controller_count()) return value;
    // Values are kept by channel, so two controllers on one channel share one value. Channel 4 is
    // the auxiliary one and is stored apart; an unknown index or channel hands the value back and
    // stores nothing.
    const int channel = m.controller_record(index).channel();
    if (channel == 4) return set_aux_value(m, s, value);
    if (channel < 0 || channel > 3) return value;
    s.controller[channel] = m.set_controller(channel, value);
    return s.controller[channel];
}

double set_aux_value(ModelInstance& m, Settings& s, double value) {
    s.aux = m.set_aux_channel(value);
    return s.aux;
}

double set_blend_value(ModelInstance& m, Settings& s, int axis, double value) {
    if (axis < 0 || axis > 1) return value;
    // An axis the sequence does not use keeps no value: its setter stores nothing.
    const bool used = m.sequence_record(m.current_sequence()).blend_type(axis) != 0;
    const double shown = m.set_blend(axis, value);
    // Zero is recorded for an unused axis, so no value from an earlier sequence lingers in the
    // settings.
    s.blend[axis] = used ? shown : 0.0;
    return s.blend[axis];
}

bool has_aux_channel(const ModelInstance& m) {
    for (int i = 0; i < m.main_header().controller_count(); ++i) {
        if (m.controller_record(i).channel() == 4) return true;
    }
    return false;
}

double controller_value(const ModelInstance& m, const Settings& s, int index) {
    if (index < 0 || index >= m.main_header().controller_count()) return 0.0;
    const int channel = m.controller_record(index).channel();
    if (channel == 4) return s.aux;
    return channel >= 0 && channel < 4 ? s.controller[channel] : 0.0;
}

int body_part_count(const ModelInstance& m) { return m.main_header().body_part_count(); }

int submodel_count(const ModelInstance& m, int part) { return part_record(m, part).submodel_count(); }

int body_count(const ModelInstance& m) { return int(mdl::body_count(m.header.data())); }

int part_choice(const ModelInstance& m, int part, int body) {
    return mdl::part_submodel(part_record(m, part), body);
}

int body_with_choice(const ModelInstance& m, int part, int submodel) {
    // Remove this part's digit and put the new one in; the other digits stay.
    const int body = m.body();
    const mdl::BodyPartRecord bp = part_record(m, part);
    const int old_digit = part_choice(m, part, body);
    // The body number packs one digit for each part, weighted by the part's divisor. With divisor
    // 3, body 4 and old digit 1, choosing submodel 2 gives 4 + (2 - 1) * 3 = 7. The sum is done in
    // 64 bits because it can exceed an int; -1 then reports that no such body number fits.
    const std::int64_t chosen = body + std::int64_t(submodel - old_digit) * bp.body_divisor();
    return chosen <= INT32_MAX ? int(chosen) : -1;
}

void choose_submodel(ModelInstance& m, int part, int submodel) {
    // The part is tested first, as submodel_count reads its record. A choice out of range is
    // ignored without notice.
    if (part < 0 || part >= body_part_count(m) || submodel < 0 || submodel >= submodel_count(m, part)) return;
    if (const int body = body_with_choice(m, part, submodel); body >= 0) m.set_body(body);
}

int skin_family_count(const ModelInstance& m) { return m.texture_header().skin_family_count(); }

void choose_skin(ModelInstance& m, int family) {
    if (family >= 0 && family < skin_family_count(m)) m.skin = family;
}

std::string body_part_name(const ModelInstance& m, int part) {
    return record_name(
        m.header.data() + m.main_header().body_part_offset() + std::size_t(part) * mdl::BodyPartRecord::kSize,
        kPartNameSize);
}

std::string submodel_name(const ModelInstance& m, int part, int submodel) {
    const mdl::BodyPartRecord bp = part_record(m, part);
    // The submodel offset counts from the start of the model's data, not from the part's record.
    return record_name(m.header.data() + bp.submodel_offset() + std::size_t(submodel) * mdl::SubmodelRecord::kSize,
                       kPartNameSize);
}

int texture_count(const ModelInstance& m) {
    // The loader keeps a name for each record it read; none when the file
    // stores no textures.
    return m.texture_header().texture_offset() != 0 ? int(m.texture_names.size()) : 0;
}

mdl::TextureRecord texture_record(const ModelInstance& m, int index) {
    // Texture records lie in the buffer behind texture_source, with offsets taken from
    // texture_header, unlike body parts, which are read from m.header.
    return mdl::TextureRecord{m.texture_source->data() + m.texture_header().texture_offset() +
                              std::size_t(index) * mdl::TextureRecord::kSize};
}

std::string texture_name(const ModelInstance& m, int index) {
    return record_name(texture_record(m, index).at, kPartNameSize);
}

unsigned texture_object(const ModelInstance& m, int index) {
    return static_cast<unsigned>(m.texture_names[std::size_t(index)]);
}

void carry_settings(const ModelInstance& old, ModelInstance& fresh, Settings& s) {
    const std::string name = tools::sequence_name_at(old, old.current_sequence());
    // The name is tried first, since the same sequence may have another index in the new model;
    // the old index is the fallback, then 0. This must precede the frame and the blends, which
    // both depend on the sequence.
    int sequence = tools::find_sequence(fresh, name);
    if (sequence < 0) sequence = old.current_sequence() < fresh.sequence_total() ? old.current_sequence() : 0;
    fresh.select_sequence(sequence);
    const int frames = frame_count(fresh);
    // With 11 frames a position from 0 up to but not including 10 is kept: 9.5 stays, 12 restarts
    // at 0.
    fresh.frame = frames > 1 && old.frame >= 0 && old.frame < frames - 1 ? old.frame : 0.0f;

    // Each part keeps its submodel when both still exist; the rest start at 0.
    fresh.set_body(0);
    const int parts = std::min(body_part_count(old), body_part_count(fresh));
    for (int p = 0; p < parts; ++p) {
        const int choice = part_choice(old, p, old.body());
        if (choice < submodel_count(fresh, p)) choose_submodel(fresh, p, choice);
    }
    fresh.skin = old.skin < skin_family_count(fresh) ? old.skin : 0;

    // The settings still hold the old model's values here; each is given to the new model and
    // replaced by what its setter returned.
    for (int c = 0; c < 4; ++c) s.controller[c] = fresh.set_controller(c, s.controller[c]);
    s.aux = fresh.set_aux_channel(s.aux);
    for (int axis = 0; axis < 2; ++axis) set_blend_value(fresh, s, axis, s.blend[axis]);
}

}  // namespace inspect
