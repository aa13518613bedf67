/*
 * Turns revolved profiles and boxes into triangle strips for one submodel. Both shape methods add
 * positions to a vertex list shared by the whole submodel, while strips and normals go into a
 * bucket chosen by skin slot, with normals numbered from 0 in each bucket. Finishing joins the
 * buckets into meshes in order of first use and renumbers the normals to run across the submodel.
 */
#include "tools/sample/sample_geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/sample/sample_rig.h"

namespace sample {
namespace {

constexpr double kPi = 3.14159265358979323846;

V3 add(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 mul(const V3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(const V3& a) {
    double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? mul(a, 1 / l) : a;
}

std::int16_t texel(double v) { return static_cast<std::int16_t>(std::lround(v)); }

}  // namespace

// The returned reference lasts only until another bucket is added, because growing buckets_ may
// move its elements.
SubmodelBuilder::Bucket& SubmodelBuilder::bucket(int skin_ref) {
    for (Bucket& b : buckets_) {
        if (b.skin_ref == skin_ref) return b;
    }
    buckets_.push_back(Bucket{});
    buckets_.back().skin_ref = skin_ref;
    return buckets_.back();
}

int SubmodelBuilder::add_vertex(int bone, const V3& p) {
    // The rest positions already include kFigureScale, so the point is scaled before the
    // subtraction. On the pelvis, at authored height 60, a point at height 72 is stored as 12 *
    // kFigureScale.
    V3 local = sub(mul(p, kFigureScale), rest_[static_cast<std::size_t>(bone)]);
    vertex_bones_.push_back(static_cast<std::uint8_t>(bone));
    vertices_.push_back({float(local.x), float(local.y), float(local.z)});
    return static_cast<int>(vertices_.size()) - 1;
}

int SubmodelBuilder::add_normal(Bucket& b, int bone, const V3& n) {
    V3 u = unit(n);
    b.normal_bones.push_back(static_cast<std::uint8_t>(bone));
    b.normals.push_back({float(u.x), float(u.y), float(u.z)});
    return static_cast<int>(b.normals.size()) - 1;
}

void SubmodelBuilder::lathe(int bone, const Lathe& shape, const TexRect& tex) {
    Bucket& b = bucket(tex.skin_ref);
    const V3 side = cross(shape.axis, shape.across);
    const bool closed = shape.angle1 - shape.angle0 >= 360;

    // Lengths are summed inside pieces only, so t runs on without a jump over a hard edge. For
    // cylinder(7, 5.8, 20) the pieces measure 7, about 20.04 and 5.8, and the wall takes t from
    // about 21% to 82% of the rectangle.
    double total_length = 0;
    for (const auto& piece : shape.profile) {
        for (std::size_t j = 1; j < piece.size(); ++j) {
            total_length += std::hypot(piece[j].r - piece[j - 1].r, piece[j].h - piece[j - 1].h);
        }
    }
    double arc = 0;
    for (const auto& piece : shape.profile) {
        // One ring of (vertex, normal, s, t) per profile point.
        std::vector<std::vector<std::int16_t>> rings;
        for (std::size_t j = 0; j < piece.size(); ++j) {
            if (j > 0) arc += std::hypot(piece[j].r - piece[j - 1].r, piece[j].h - piece[j - 1].h);
            // Neighbours are clamped to the piece, so an end point takes its tangent from one side
            // and no normal is blended across a hard edge.
            const ProfilePoint& a = piece[j == 0 ? 0 : j - 1];
            const ProfilePoint& c = piece[j + 1 < piece.size() ? j + 1 : j];
            // Outward normal of the profile curve: its tangent turned by -90 degrees.
            double dr = c.r - a.r, dh = c.h - a.h;
            double len = std::hypot(dr, dh);
            // The direction of the profile decides which way the surface faces. A wall with dr = 0
            // and dh > 0 gives (1, 0), away from the axis; a cap drawn outward gives (0, -1),
            // against the axis.
            double nr = len > 0 ? dh / len : 0, nh = len > 0 ? -dr / len : 1;
            double t = tex.t0 + (tex.t1 - tex.t0) * (total_length > 0 ? arc / total_length : 0);
            std::vector<std::int16_t> ring;
            // One column more than there are segments: on a closed shape the last repeats the
            // position of the first, so s can reach s1 there instead of jumping back to s0.
            for (int k = 0; k <= shape.segments; ++k) {
                double f = double(k) / shape.segments;
                double angle = (shape.angle0 + (shape.angle1 - shape.angle0) * f) * kPi / 180;
                if (closed && k == shape.segments) angle = shape.angle0 * kPi / 180;  // the seam closes exactly
                double ca = std::cos(angle), sa = std::sin(angle);
                V3 p = add(shape.centre, mul(shape.axis, piece[j].h));
                p = add(p, mul(shape.across, ca * piece[j].r * shape.scale_a));
                p = add(p, mul(side, sa * piece[j].r * shape.scale_b));
                // An ellipse's normal scales by the inverse of its stretch.
                V3 n = mul(shape.axis, nh);
                n = add(n, mul(shape.across, ca * nr / shape.scale_a));
                n = add(n, mul(side, sa * nr / shape.scale_b));
                ring.push_back(static_cast<std::int16_t>(add_vertex(bone, p)));
                ring.push_back(static_cast<std::int16_t>(add_normal(b, bone, n)));
                ring.push_back(texel(tex.s0 + (tex.s1 - tex.s0) * f));
                ring.push_back(texel(t));
            }
            rings.push_back(std::move(ring));
        }
        for (std::size_t j = 0; j + 1 < rings.size(); ++j) {
            b.commands.push_back(static_cast<std::int16_t>(2 * (shape.segments + 1)));
            for (int k = 0; k <= shape.segments; ++k) {
                // The ring further along the profile comes first in each pair; swapping the two
                // would reverse the winding of the strip.
                for (const auto* ring : {&rings[j + 1], &rings[j]}) {
                    b.commands.insert(b.commands.end(), ring->begin() + 4 * k, ring->begin() + 4 * k + 4);
                }
            }
        }
    }
}

// Every face gets its own four vertices and normals, 24 of each per box, so shading stays flat,
// and each face shows the whole rectangle.
void SubmodelBuilder::box(int bone, const Box& shape, const TexRect& tex) {
    Bucket& b = bucket(tex.skin_ref);
    const V3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double half[3] = {shape.half.x, shape.half.y, shape.half.z};
    for (int face = 0; face < 6; ++face) {
        int n_axis = face / 2;
        double sign = face % 2 == 0 ? 1 : -1;
        int a_axis = (n_axis + 1) % 3, b_axis = (n_axis + 2) % 3;
        V3 normal = mul(axes[n_axis], sign);
        V3 centre = add(shape.centre, mul(normal, half[n_axis]));
        b.commands.push_back(4);
        // The corners run in a zigzag, (-,-), (+,-), (-,+), (+,+), which a strip needs to fill the
        // face with two triangles.
        for (int corner = 0; corner < 4; ++corner) {
            double ua = corner % 2 == 0 ? -1 : 1, ub = corner < 2 ? -1 : 1;
            V3 p = add(centre, mul(axes[a_axis], ua * half[a_axis]));
            p = add(p, mul(axes[b_axis], ub * half[b_axis]));
            b.commands.push_back(static_cast<std::int16_t>(add_vertex(bone, p)));
            b.commands.push_back(static_cast<std::int16_t>(add_normal(b, bone, normal)));
            b.commands.push_back(texel(ua < 0 ? tex.s0 : tex.s1));
            b.commands.push_back(texel(ub < 0 ? tex.t0 : tex.t1));
        }
    }
}

model_writer::Submodel SubmodelBuilder::finish(const char* name) const {
    model_writer::Submodel sm;
    sm.name = name;
    sm.vertex_bones = vertex_bones_;
    sm.vertices = vertices_;
    int normal_base = 0;
    for (const Bucket& b : buckets_) {
        model_writer::Mesh mesh;
        mesh.skin_ref = b.skin_ref;
        mesh.normal_count = static_cast<std::int32_t>(b.normals.size());
        // Normal indices count across the whole submodel, mesh after mesh.
        std::size_t i = 0;
        while (i < b.commands.size()) {
            int count = std::abs(b.commands[i]);
            mesh.commands.push_back(b.commands[i++]);
            for (int v = 0; v < count; ++v, i += 4) {
                model_writer::push_vertex(mesh.commands, b.commands[i], b.commands[i + 1] + normal_base,
                                          b.commands[i + 2], b.commands[i + 3]);
            }
        }
        mesh.commands.push_back(0);
        sm.normal_bones.insert(sm.normal_bones.end(), b.normal_bones.begin(), b.normal_bones.end());
        sm.normals.insert(sm.normals.end(), b.normals.begin(), b.normals.end());
        // Matches the normals just appended: after a first mesh with 24 normals, local index 0 of
        // the second becomes 24.
        normal_base += mesh.normal_count;
        sm.meshes.push_back(std::move(mesh));
    }
    // Anything within 2048 also fits the 16-bit indices the shape methods stored, so passing this
    // test means none was cut short.
    if (sm.vertices.size() > 2048 || sm.normals.size() > 2048) {
        std::fprintf(stderr, "sample: submodel %s has %zu vertices and %zu normals, over 2048\n", name,
                     sm.vertices.size(), sm.normals.size());
        std::abort();
    }
    return sm;
}

}  // namespace sample
