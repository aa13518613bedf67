// The inspector's rules over the displayed model, as plain functions without a
// window: transport (play, pause, speed, stepping, the frame slider), the
// controller, auxiliary and blend values, the body picked part by part, the
// skin family, and carrying all of it over to a reloaded model.
//
// The widgets and the script lines call these same functions, so a script
// reproduces exactly what a click does.
#pragma once

#include <cstdint>
#include <string>

#include "pose/model_instance.h"

namespace inspect {

constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 4.0;
// The viewer limits one frame's elapsed time to this; a stalled frame does
// not make the animation jump, whatever the speed.
constexpr double kMaxFrameTime = 0.1;

// What the user has set, beyond the model's own settings. The controller,
// auxiliary and blend values are those the setters returned (the quantised
// ones), kept as values so that a reloaded model with other ranges gets the
// same meaning again.
struct Settings {
    bool playing = true;
    double speed = 1.0;
    double controller[4] = {};  // by channel 0 .. 3
    double aux = 0.0;
    double blend[2] = {};  // by axis; 0 on an axis the sequence does not use
    bool skeleton = false;
    bool wireframe = false;
    float background[3] = {0.0f, 0.0f, 0.5f};  // the viewer's clear colour
};

// The viewer's start settings (sequence 0, controllers and the auxiliary
// channel at the value 0) and both blend axes at the value 0, as penwick-shot
// draws them. `s` gets the values the setters returned.
void apply_start(ModelInstance& m, Settings& s);

// Selects a sequence (wrapping as select_sequence does) and puts both blend
// axes back to the value 0 for it.
void choose_sequence(ModelInstance& m, Settings& s, int index);

// Frames: `wrap_frame` brings a finite frame into 0 <= f < frames - 1, the
// range playback reaches (0 for sequences of fewer than two frames):
// non-negative frames wrap by playback's own rule (playback_frame), as
// penwick-shot --frame does; negative ones count back from the end.
float wrap_frame(double frame, int frame_count);
int frame_count(const ModelInstance& m);  // of the current sequence
void set_frame(ModelInstance& m, double frame);
// One whole frame forward (+1) or back (-1): from 3.4 forward is 4, back is 3.
void step_frame(ModelInstance& m, int direction);

// One displayed frame of real time `dt`: nothing when paused; otherwise the
// elapsed time, limited as the viewer limits it, scaled by the speed and
// advanced in steps advance() takes whole.
void play_time(ModelInstance& m, const Settings& s, double dt);
double set_speed(Settings& s, double speed);  // clamped to 0.1 .. 4; returns the speed kept

// Controller `index` of the model's controller array (as penwick-info lists
// them) driven to `value` through its channel's setter: set_controller for
// channels 0 to 3, set_aux_channel for channel 4. Returns the value the
// setter returned; an index the model lacks changes nothing.
double set_controller_value(ModelInstance& m, Settings& s, int index, double value);
double set_aux_value(ModelInstance& m, Settings& s, double value);
// Whether a controller drives the auxiliary channel (channel 4).
bool has_aux_channel(const ModelInstance& m);
double set_blend_value(ModelInstance& m, Settings& s, int axis, double value);
// The value shown for controller `index`: its channel's kept value.
double controller_value(const ModelInstance& m, const Settings& s, int index);

// Bodies: each body part's submodel is a digit of the body number.
int body_part_count(const ModelInstance& m);
int submodel_count(const ModelInstance& m, int part);
// The number of bodies the viewer steps through: the last part's submodel
// count times its divisor (0 for a model without body parts).
int body_count(const ModelInstance& m);
// The submodel that `body` picks in `part`, as drawing picks it.
int part_choice(const ModelInstance& m, int part, int body);
// The body number that picks `submodel` in `part` and keeps every other
// part's choice of the current body; -1 when that number is past what the
// instance's 32-bit body holds (a part whose divisor is near that limit).
int body_with_choice(const ModelInstance& m, int part, int submodel);
void choose_submodel(ModelInstance& m, int part, int submodel);

int skin_family_count(const ModelInstance& m);
void choose_skin(ModelInstance& m, int family);

// Names stored in the records, cut at the first NUL (or the field's end);
// sequences are named by tools::sequence_name_at and found by
// tools::find_sequence.
std::string body_part_name(const ModelInstance& m, int part);
std::string submodel_name(const ModelInstance& m, int part, int submodel);

// Textures of the file that supplies them (0 when it stores none), and the GL
// texture object each was uploaded as.
int texture_count(const ModelInstance& m);
mdl::TextureRecord texture_record(const ModelInstance& m, int index);
std::string texture_name(const ModelInstance& m, int index);
unsigned texture_object(const ModelInstance& m, int index);

// After a reload: gives `fresh` the sequence of `old` (by name, else by index
// where it still exists, else 0), its frame where the sequence still reaches
// it, every part's submodel and the skin where they still exist, and applies
// the kept controller, auxiliary and blend values again through the setters.
void carry_settings(const ModelInstance& old, ModelInstance& fresh, Settings& s);

}  // namespace inspect
