// Shape builders for the sample figure: surfaces of revolution and boxes,
// authored in model space at the rest pose and stored in bone space.
//
// The figure's bones carry no rest rotation, so bone space differs from
// model space only by the bone's rest position; a shape attached to a bone
// is therefore written in model coordinates (at the authored size, before
// kFigureScale) and shifted by that position.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/model_writer/model_writer.h"

namespace sample {

struct V3 {
    double x = 0, y = 0, z = 0;
};

// A rectangle of a texture, in texels; shapes spread their s and t over it.
struct TexRect {
    int skin_ref = 0;
    double s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

// A point of a revolved profile: distance from the axis and height along it.
struct ProfilePoint {
    double r, h;
};
// A profile is a list of smooth pieces; the joins between pieces are hard
// edges (their vertices are doubled so each side keeps its own normal).
using Profile = std::vector<std::vector<ProfilePoint>>;

struct Lathe {
    V3 centre;           // model-space point at h = 0 on the axis
    V3 axis{0, 0, 1};    // unit, direction of growing h
    V3 across{1, 0, 0};  // unit, perpendicular to axis: angle 0
    double scale_a = 1;  // ellipse factor along `across`
    double scale_b = 1;  // ellipse factor along axis x across
    int segments = 12;
    double angle0 = 0, angle1 = 360;  // degrees; less than a full turn leaves it open
    Profile profile;
};

struct Box {
    V3 centre;
    V3 half;  // half extents along x, y, z
};

// Collects the meshes of one submodel, one mesh per texture slot, and hands
// over a writer Submodel with the normals grouped mesh by mesh.
class SubmodelBuilder {
public:
    explicit SubmodelBuilder(std::vector<V3> bone_rest) : rest_(std::move(bone_rest)) {}

    void lathe(int bone, const Lathe& shape, const TexRect& tex);
    void box(int bone, const Box& shape, const TexRect& tex);

    model_writer::Submodel finish(const char* name) const;

private:
    struct Bucket {
        int skin_ref = 0;
        std::vector<std::uint8_t> normal_bones;
        std::vector<model_writer::Vec> normals;
        std::vector<std::int16_t> commands;  // normal indices local to the bucket
    };

    Bucket& bucket(int skin_ref);
    int add_vertex(int bone, const V3& p);
    int add_normal(Bucket& b, int bone, const V3& n);

    std::vector<V3> rest_;
    std::vector<std::uint8_t> vertex_bones_;
    std::vector<model_writer::Vec> vertices_;
    std::vector<Bucket> buckets_;
};

}  // namespace sample
