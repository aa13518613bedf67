// The sentences of the validation faults, one per reason, and the message a
// fault makes: its place, then its sentence with the fault's names and
// numbers put in.
#include <cstring>
#include <iterator>
#include <string>

#include "model/validate.h"

namespace mdl {

namespace {

using Kind = FaultPlace::Kind;

// Each row repeats its reason beside the text so that the row order can be checked at compile
// time; lookups go by position and never read the field.
struct ReasonText {
    Reason reason;
    const char* text;
};

// One sentence per reason. A message is the fault's place ("body part 0,
// submodel 1: ") followed by its sentence, with {field} and {other} replaced
// by the fault's names and {0} to {3} by its numbers.
constexpr ReasonText kReasonTemplates[] = {
    {Reason::none, ""},
    {Reason::short_read, "read {0} of its {1} bytes"},
    {Reason::changed_while_read, "it kept changing while it was read ({0} reads)"},
    {Reason::header_too_small, "the file is {0} bytes long, too small for the {1}-byte header"},
    {Reason::negative, "{field} {0} is negative"},
    {Reason::count_out_of_range, "{field} {0} is not 0 to {1}"},
    {Reason::not_above_zero, "{field} {0} is not above 0"},
    {Reason::array_outside_file, "{field} ({0} x {1} bytes at offset {2}) does not lie inside the file of {3} bytes"},
    {Reason::pixels_outside_file,
     "pixels and palette ({0} bytes at offset {1}) do not lie inside the file of {2} bytes"},
    {Reason::no_sequences, "a model with no sequences (sequence_count {0})"},
    {Reason::fps_not_finite, "fps is not a finite number"},
    {Reason::parent_not_earlier, "parent {0} is not -1 or an earlier bone"},
    {Reason::controller_slot_invalid,
     "controller_slot of channel {0} is {1}, not -1 or a controller index below controller_count {2}"},
    {Reason::index_not_below, "{field} {0} is not below {other} {1}"},
    {Reason::bone_index_not_below, "{field} {0} has bone {1}, not below bone_count {2}"},
    {Reason::too_many_normals, "the normal_count of its meshes add up to more than {0}"},
    {Reason::commands_past_end,
     "the command stream at offset {0} runs past the end of the file of {1} bytes before its closing 0"},
    {Reason::command_index_negative, "{field} index {0} in the command stream is negative"},
    {Reason::command_index_not_below, "{field} index {0} in the command stream is not below its {field} count {1}"},
    {Reason::no_skins_for_meshes, "{field} is 0, but the model has meshes to skin"},
    {Reason::skin_texture_size, "texture {0} has {field} {1}, not above 0"},
    {Reason::animations_outside_file,
     "its {0} animation arrays of {1} bones at offset {2} do not lie inside {other} of {3} bytes"},
    {Reason::stream_past_end,
     "the value stream at offset {0} runs past the end of {other} of {1} bytes at frame {2} of {3}"},
};
// The array takes its length from its rows, so a reason added without a sentence stops the build
// here. The order check below relies on this too, as it indexes up to kReasonCount.
static_assert(std::size(kReasonTemplates) == kReasonCount, "one template per reason");
constexpr bool templates_in_order() {
    for (int i = 0; i < kReasonCount; ++i) {
        if (kReasonTemplates[i].reason != Reason(i)) return false;
    }
    return true;
}
static_assert(templates_in_order(), "the table is indexed by the reason");

}  // namespace

// A value outside the enumeration, such as one cast from a stray integer, gives an empty string
// and never null, so describe() can scan the result without a check.
const char* reason_template(Reason reason) {
    const int i = int(reason);
    return i >= 0 && i < kReasonCount ? kReasonTemplates[i].text : "";
}

// Builds the place prefix from the kind, which decides how many entries of `index` are read and
// what each means, then copies the reason's template behind it with the placeholders filled in.
// With field "bone", other "bone_count" and values 7 and 4, index_not_below ends as "bone 7 is not
// below bone_count 4".
std::string describe(const Fault& fault) {
    using std::to_string;
    const FaultPlace& p = fault.place;
    std::string out;
    switch (p.kind) {
    case Kind::file:
        break;
    case Kind::bone:
        out = "bone " + to_string(p.index[0]);
        break;
    case Kind::controller:
        out = "controller " + to_string(p.index[0]);
        break;
    case Kind::texture:
        out = "texture " + to_string(p.index[0]);
        break;
    case Kind::sequence:
    case Kind::channel:
        // The name is taken by its length, so it needs no closing NUL. A null name has to come
        // with name_size 0, since the length is applied to the empty literal as well.
        out = "sequence " + to_string(p.index[0]) + " '" + std::string(p.name ? p.name : "", p.name_size) + "'";
        if (p.kind == Kind::channel) {
            out += ", animation " + to_string(p.index[1]) + ", bone " + to_string(p.index[2]) + ", channel " +
                   to_string(p.index[3]);
        }
        break;
    case Kind::skin_entry:
        out = "skin family " + to_string(p.index[0]) + ", slot " + to_string(p.index[1]);
        break;
    // The three kinds share one prefix that grows with depth: a mesh at 0, 1, 2 gives "body part
    // 0, submodel 1, mesh 2".
    case Kind::body_part:
    case Kind::submodel:
    case Kind::mesh:
        out = "body part " + to_string(p.index[0]);
        if (p.kind != Kind::body_part) out += ", submodel " + to_string(p.index[1]);
        if (p.kind == Kind::mesh) out += ", mesh " + to_string(p.index[2]);
        break;
    }
    // A fault of the whole file has no prefix, so its message starts directly with the sentence.
    if (!out.empty()) out += ": ";
    // Inserted text goes to `out` and is not scanned again, so a brace inside a name stays as it
    // is.
    for (const char* t = reason_template(fault.reason); *t != 0;) {
        // A brace that is never closed is copied as an ordinary character.
        const char* close = *t == '{' ? std::strchr(t, '}') : nullptr;
        if (!close) {
            out += *t++;
            continue;
        }
        const std::string token(t + 1, close);
        if (token == "field") {
            out += fault.field;
        } else if (token == "other") {
            out += fault.other;
        } else {
            // Any other token is read as one digit: "{2}" gives '2' - '0' = 2. Templates may
            // therefore hold only {field}, {other} and {0} to {3}; the compile-time checks do not
            // look inside the text.
            out += to_string(fault.value[token[0] - '0']);
        }
        t = close + 1;
    }
    return out;
}

}  // namespace mdl
