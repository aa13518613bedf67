/*
 * Assembles the sample robot from code alone. Small helpers make profiles and lathes, and each
 * submodel function feeds them to a fresh SubmodelBuilder with the rest positions of the bones,
 * then finishes it. The last function joins these submodels with the rig's bones, controllers and
 * sequences and with the textures. Shapes are placed in unscaled model coordinates, so their
 * heights have to follow the bone offsets in the rig, or parts will turn about the wrong point.
 */
#include "tools/sample/sample_model.h"

#include <cmath>

#include "tools/sample/sample_geometry.h"
#include "tools/sample/sample_rig.h"
#include "tools/sample/sample_textures.h"

namespace sample {
namespace {

constexpr double kPi = 3.14159265358979323846;

const V3 kUp{0, 0, 1}, kDown{0, 0, -1}, kForward{1, 0, 0}, kLeft{0, 1, 0};

// Texture rectangles.
const TexRect kPanels{SKIN_PAINT, 0, 0, 128, 80};
const TexRect kHazard{SKIN_PAINT, 0, 80, 128, 104};
const TexRect kGrille{SKIN_PAINT, 0, 104, 128, 128};
const TexRect kRubber{SKIN_RUBBER, 0, 0, 64, 32};
const TexRect kChrome{SKIN_CHROME, 0, 0, 64, 64};
const TexRect kGlow{SKIN_GLOW, 0, 0, 32, 16};

// Moves only the far edges: repeat(kHazard, 6, 1) gives s from 0 to 768 and leaves t at 80 to 104.
// The paint rectangles are bands stacked in t, so a t factor above 1 would run out of the band.
TexRect repeat(TexRect t, double s_times, double t_times) {
    t.s1 = t.s0 + (t.s1 - t.s0) * s_times;
    t.t1 = t.t0 + (t.t1 - t.t0) * t_times;
    return t;
}

V3 at(double x, double y, double z) { return {x, y, z}; }

// Any unit vector perpendicular to `axis`, for shapes whose seam is unseen.
V3 across_of(const V3& axis) {
    // A vertical axis, up or down, gets kForward because kUp would be parallel to it; a horizontal
    // axis gets kUp.
    if (std::fabs(axis.z) > 0.9) return kForward;
    return kUp;
}

Lathe lathe(V3 centre, V3 axis, Profile profile, int segments = 12) {
    Lathe l;
    l.centre = centre;
    l.axis = axis;
    l.across = across_of(axis);
    l.segments = segments;
    l.profile = std::move(profile);
    return l;
}

// A closed cylinder (or cone frustum) from radius r0 at h = 0 to r1 at `length`.
Profile cylinder(double r0, double r1, double length) {
    // Cap, wall and cap are separate pieces, which keeps the rims sharp. The first cap runs
    // outward and the last inward, so that their normals face away from the solid at both ends.
    return {{{0, 0}, {r0, 0}}, {{r0, 0}, {r1, length}}, {{r1, length}, {0, length}}};
}

Profile tube(double r0, double r1, double length) { return {{{r0, 0}, {r1, length}}}; }

Profile sphere(double r, int rings = 8) {
    std::vector<ProfilePoint> arc;
    for (int i = 0; i <= rings; ++i) {
        // The angle goes from pole to pole, so h starts at 0 and ends at 2r, with the full radius
        // at h = r. This is why sphere_at lowers the centre by r.
        double a = kPi * i / rings;
        arc.push_back({r * std::sin(a), r - r * std::cos(a)});
    }
    return {arc};
}

// Ribbed sleeve: radius alternates between `inner` and `outer`.
Profile bellows(double inner, double outer, double length, int ribs) {
    std::vector<ProfilePoint> pts;
    // Both ends fall on `inner`, as 0 and 2 * ribs are even. With 3 ribs over length 8 there are 7
    // points, 1.33 apart.
    for (int i = 0; i <= 2 * ribs; ++i) pts.push_back({i % 2 == 0 ? inner : outer, length * i / (2 * ribs)});
    return {pts};
}

void sphere_at(SubmodelBuilder& b, int bone, V3 centre, double r, const TexRect& tex, int segments = 12) {
    b.lathe(bone, lathe(at(centre.x, centre.y, centre.z - r), kUp, sphere(r), segments), tex);
}

void pedestal(SubmodelBuilder& b) {
    // The stand reaches from z = -6 up to z = 0, where the soles of the feet rest. The same lathe
    // is reused with a new profile for each texture.
    Lathe base = lathe(at(0, 0, -6), kUp, {{{0, 0}, {46, 0}}}, 32);
    b.lathe(BONE_BASE, base, kRubber);
    base.profile = {{{46, 0}, {46, 4.8}}};
    b.lathe(BONE_BASE, base, repeat(kHazard, 6, 1));
    base.profile = {{{46, 4.8}, {45, 5.6}, {43.5, 6}}};
    b.lathe(BONE_BASE, base, kChrome);
    base.profile = {{{43.5, 6}, {30, 6}, {0, 6}}};
    b.lathe(BONE_BASE, base, repeat(kRubber, 8, 3));
}

// The joints rest at heights 56, 31 and 7 (thigh, shin, foot). The ribbed sleeve belongs to the
// shin and spans 35.5 to 27.5, covering the knee at 31, and the shin starts at 28.5 so that the
// two overlap.
void leg(SubmodelBuilder& b, double y, int thigh, int shin, int foot) {
    b.lathe(thigh, lathe(at(0, y, 56), kDown, cylinder(7, 5.8, 20)), kPanels);
    b.lathe(shin, lathe(at(0, y, 35.5), kDown, bellows(5.2, 6.3, 8, 3)), repeat(kRubber, 2, 1));
    Lathe shin_shape = lathe(at(0, y, 28.5), kDown, cylinder(6, 4.6, 20));
    shin_shape.scale_a = 1.1;
    b.lathe(shin, shin_shape, repeat(kPanels, 1, 0.5));
    sphere_at(b, foot, at(0, y, 7), 4, kRubber, 10);
    b.box(foot, {at(4, y, 4), {10, 6.2, 4}}, repeat(kRubber, 0.5, 0.5));
    b.box(foot, {at(14.6, y, 2.5), {0.8, 6.4, 2.5}}, kChrome);  // toe plate
}

// Shoulder and elbow balls are centred on their joints, at heights 94 and 72, so they stay in
// place as the arm bends and fill the gap between the parts. The mitt reaches up to 54.2, past the
// wrist at 52.
void arm(SubmodelBuilder& b, double y, int upper, int fore, int hand) {
    sphere_at(b, upper, at(0, y, 94), 6.5, kChrome, 14);
    b.lathe(upper, lathe(at(0, y, 92), kDown, cylinder(4.6, 4, 18)), repeat(kPanels, 0.5, 0.5));
    sphere_at(b, fore, at(0, y, 72), 4.6, kRubber, 10);
    b.lathe(fore, lathe(at(0, y, 70), kDown, cylinder(5.2, 4.5, 14)), repeat(kPanels, 0.5, 0.5));
    b.lathe(fore, lathe(at(0, y, 56.5), kDown, cylinder(5.1, 5.1, 2)), kChrome);  // cuff
    Lathe mitt = lathe(at(0, y, 43), kUp, sphere(5.6));
    mitt.scale_a = 0.8;
    b.lathe(hand, mitt, kRubber);
}

model_writer::Submodel stand_submodel() {
    SubmodelBuilder b(bone_rest_positions());
    pedestal(b);
    return b.finish("stand");
}

model_writer::Submodel legs_submodel() {
    SubmodelBuilder b(bone_rest_positions());
    leg(b, 10, BONE_THIGH_L, BONE_SHIN_L, BONE_FOOT_L);
    leg(b, -10, BONE_THIGH_R, BONE_SHIN_R, BONE_FOOT_R);

    Lathe hips = lathe(at(0, 0, 52), kUp, {}, 16);
    // With an upright axis this factor acts along y: the widest radius of 14.5 becomes about 18.1
    // sideways and stays 14.5 front to back.
    hips.scale_b = 1.25;
    hips.profile = {{{0, 0}, {12, 0}}};
    b.lathe(BONE_PELVIS, hips, kPanels);
    hips.profile = {{{12, 0}, {14, 3}, {14.5, 8}, {13, 12}}};
    b.lathe(BONE_PELVIS, hips, repeat(kHazard, 2, 1));
    hips.profile = {{{13, 12}, {0, 12}}};
    b.lathe(BONE_PELVIS, hips, kPanels);

    // Reaches from 63 to 76, into the hips (top at 64) and the chest (bottom at 74), which hides
    // the ends when the waist bends.
    Lathe waist = lathe(at(0, 0, 63), kUp, bellows(9, 10.5, 13, 4), 16);
    waist.scale_b = 1.2;
    b.lathe(BONE_WAIST, waist, repeat(kRubber, 2, 1));
    return b.finish("legs");
}

model_writer::Submodel torso_submodel() {
    SubmodelBuilder b(bone_rest_positions());
    Lathe chest = lathe(at(0, 0, 74), kUp, {}, 20);
    chest.scale_a = 0.78;
    chest.profile = {{{0, 0}, {15, 0}}};
    b.lathe(BONE_CHEST, chest, kGrille);
    chest.profile = {{{15, 0}, {19, 4}, {21, 12}, {20.5, 20}, {18, 24}}};
    b.lathe(BONE_CHEST, chest, repeat(kPanels, 2, 1));
    chest.profile = {{{18, 24}, {10, 26.5}, {0, 27}}};
    b.lathe(BONE_CHEST, chest, repeat(kGrille, 2, 1));
    // Chest lamp.
    b.lathe(BONE_CHEST, lathe(at(15.2, 0, 89), kForward, tube(5.2, 5.2, 1.4), 16), kChrome);
    // The lens starts at radius 5.2 and h 1.4, where the open tube ends, and so closes it. The
    // tube itself begins inside the chest, whose front is near x = 16.2 at this height.
    b.lathe(BONE_CHEST, lathe(at(15.2, 0, 89), kForward, {{{5.2, 1.4}, {3, 1.9}, {0, 2.1}}}, 16), kGlow);

    arm(b, 25, BONE_ARM_L, BONE_FOREARM_L, BONE_HAND_L);
    arm(b, -25, BONE_ARM_R, BONE_FOREARM_R, BONE_HAND_R);

    b.lathe(BONE_HEAD, lathe(at(0, 0, 97.5), kUp, bellows(6, 7.2, 5, 2)), kRubber);  // neck
    return b.finish("torso");
}

model_writer::Submodel dome_head() {
    SubmodelBuilder b(bone_rest_positions());
    Lathe head = lathe(at(0, 0, 101), kUp, {}, 20);
    head.profile = {{{0, 0}, {13, 0}}};
    b.lathe(BONE_HEAD, head, kGrille);
    head.profile = {{{13, 0}, {14, 3}, {14, 12}}};
    b.lathe(BONE_HEAD, head, repeat(kPanels, 1, 0.5));
    head.profile = {{{14, 12}, {13.4, 16}, {11.2, 20}, {7.5, 23}, {0, 24.5}}};
    b.lathe(BONE_HEAD, head, kChrome);
    Lathe visor = lathe(at(0, 0, 104.5), kUp, {{{14.3, 0}, {15.3, 3}, {14.3, 6}}}, 14);
    // Angle 0 must point forward, since the open arc of -62 to 62 degrees is centred on it. The
    // smallest radius, 14.3, keeps the visor clear of the head wall at 14.
    visor.across = kForward;
    visor.angle0 = -62;
    visor.angle1 = 62;
    b.lathe(BONE_HEAD, visor, kGlow);
    for (double side : {1.0, -1.0}) {
        V3 axis{0, side, 0};
        b.lathe(BONE_HEAD, lathe(at(0, side * 13.2, 109), axis, cylinder(4, 3.2, 3.4)), kRubber);
        b.lathe(BONE_HEAD, lathe(at(0, side * 16.6, 109), axis, cylinder(2, 0.8, 1.2)), kChrome);
    }
    return b.finish("dome");
}

model_writer::Submodel lantern_head() {
    SubmodelBuilder b(bone_rest_positions());
    b.box(BONE_HEAD, {at(1, 0, 112), {11, 11, 10.5}}, kPanels);
    b.box(BONE_HEAD, {at(1, 0, 123), {9, 9, 0.6}}, kGrille);  // lid
    for (double y : {5.2, -5.2}) {
        b.lathe(BONE_HEAD, lathe(at(11.5, y, 114), kForward, tube(3.8, 3.8, 2.6), 14), kChrome);
        b.lathe(BONE_HEAD, lathe(at(11.5, y, 114), kForward, {{{3.8, 2.6}, {2.2, 3.2}, {0, 3.4}}}, 14), kGlow);
    }
    b.box(BONE_HEAD, {at(12.4, 0, 106.2), {0.6, 6, 1.6}}, kRubber);  // mouth grille
    for (double side : {1.0, -1.0}) {
        b.lathe(BONE_HEAD, lathe(at(1, side * 11, 112), V3{0, side, 0}, cylinder(3.2, 2.6, 2.2)), kChrome);
    }
    b.lathe(BONE_HEAD, lathe(at(-3, 0, 123.5), kUp, tube(1.1, 0.7, 9), 8), kChrome);
    // The ball spans 131.8 to 136.2 and covers the open top of the aerial at 132.5.
    sphere_at(b, BONE_HEAD, at(-3, 0, 134), 2.2, kGlow, 10);
    return b.finish("lantern");
}

model_writer::Submodel backpack() {
    SubmodelBuilder b(bone_rest_positions());
    b.box(BONE_CHEST, {at(-18.5, 0, 87), {4.5, 12.5, 10}}, kGrille);
    // One smooth piece that starts and ends at radius 0, so the tank is closed without separate
    // caps and its shoulders shade as round.
    Profile tank = {{{0, 0}, {3.4, 0.6}, {4.8, 2.6}, {4.8, 17.4}, {3.4, 19.4}, {0, 20}}};
    for (double y : {7.0, -7.0}) {
        b.lathe(BONE_CHEST, lathe(at(-24.5, y, 77), kUp, tank, 14), kChrome);
        b.lathe(BONE_CHEST, lathe(at(-24.5, y, 96.6), kUp, cylinder(1.4, 1.4, 2.4), 8), kRubber);  // filler cap
    }
    b.box(BONE_CHEST, {at(-24.5, 0, 82), {1.2, 8, 1.6}}, kRubber);  // strap
    b.box(BONE_CHEST, {at(-24.5, 0, 92), {1.2, 8, 1.6}}, kRubber);
    return b.finish("backpack");
}

model_writer::Submodel radar() {
    SubmodelBuilder b(bone_rest_positions());
    // The mast rises behind the left shoulder so the dish shows beside the head.
    const V3 pivot{-16, 14, 114};
    b.box(BONE_CHEST, {at(pivot.x + 0.5, pivot.y, 92), {3.5, 4.5, 2}}, kRubber);
    b.lathe(BONE_CHEST, lathe(at(pivot.x, pivot.y, 93), kUp, tube(1.7, 1.2, pivot.z - 93), 10), kChrome);
    const double tilt = 35 * kPi / 180;
    const V3 axis{std::sin(tilt), 0, std::cos(tilt)};
    auto along = [&](double h) { return at(pivot.x + axis.x * h, pivot.y, pivot.z + axis.z * h); };
    // The pivot is the rest position of the dish bone: the chest at height 76 plus the offset
    // (-16, 14, 38). Moving one without the other would make the dish circle around the mast
    // instead of spinning on it.
    sphere_at(b, BONE_DISH, pivot, 2, kRubber, 10);
    Lathe dish = lathe(along(1.5), axis, {{{0, 0}, {4, 0.4}, {8, 1.8}, {11.5, 4.4}}}, 20);
    // Perpendicular to the tilted axis, as sin * cos - cos * sin = 0, and it makes the second
    // ellipse direction come out along +y.
    dish.across = {std::cos(tilt), 0, -std::sin(tilt)};
    b.lathe(BONE_DISH, dish, kChrome);
    b.lathe(BONE_DISH, lathe(along(1.5), axis, tube(0.6, 0.4, 8), 6), kRubber);
    sphere_at(b, BONE_DISH, along(10), 1.3, kGlow, 8);
    return b.finish("radar");
}

}  // namespace

model_writer::Model sample_model() {
    model_writer::Model m;
    m.bones = sample_bones();
    m.controllers = sample_controllers();
    m.sequences = sample_sequences();
    m.textures = {paint_texture(), rubber_texture(), chrome_texture(), glow_texture()};
    // One skin family. A mesh's skin_ref picks a slot in this row and the slot names a texture, so
    // the texture list above has to stay in the order of the SKIN_ numbers.
    m.skins = {{SKIN_PAINT, SKIN_RUBBER, SKIN_CHROME, SKIN_GLOW}};
    m.separate_textures = true;
    // The second field is the divisor that picks a submodel from a body number as (body / divisor)
    // % count. Gear uses 2 because the parts before it offer 1 * 1 * 1 * 2 combinations. Body 3
    // gives head 3 % 2 = 1, the lantern, and gear (3 / 2) % 2 = 1, the radar. Another head would
    // require a gear divisor of 3.
    m.body_parts = {
        {"stand", 1, {stand_submodel()}},   {"legs", 1, {legs_submodel()}},
        {"torso", 1, {torso_submodel()}},   {"head", 1, {dome_head(), lantern_head()}},
        {"gear", 2, {backpack(), radar()}},
    };
    return m;
}

}  // namespace sample
