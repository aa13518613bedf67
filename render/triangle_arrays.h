// The vertex sink for renderers that draw arrays instead of GL 1.1's
// immediate mode (the browser viewer): strips and fans become separate
// triangles, in the order and winding GL gives them, grouped into one batch
// per texture bind. The arrays keep their capacity from draw to draw, so
// after the first frames of a model drawing allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "pose/math3d.h"
#include "pose/model_instance.h"

// Triangles drawn with one texture: vertices first .. first + count - 1.
struct TriangleBatch {
    std::int32_t texture = 0;  // the name the texture upload returned
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// One vertex of the arrays: position, light colour (alpha is always 1, as
// the desktop draws it), texture coordinates.
constexpr int kTriangleVertexFloats = 8;

struct TriangleArrays {
    // x y z r g b s t per vertex, three vertices per triangle.
    std::vector<float> vertices;
    std::vector<TriangleBatch> batches;

    std::uint32_t vertex_count() const { return std::uint32_t(vertices.size() / kTriangleVertexFloats); }

    // The sink (render/draw_passes.h).
    void begin_model(const ModelInstance&) {
        vertices.clear();
        batches.clear();
    }
    void submodel() {}
    void bind_texture(std::int32_t name) {
        // A bind that drew nothing gives up its batch to the next one.
        if (!batches.empty() && batches.back().count == 0) batches.pop_back();
        batches.push_back(TriangleBatch{name, vertex_count(), 0});
    }
    void begin(bool is_fan) {
        fan = is_fan;
        in_strip = 0;
    }
    void vertex(float s, float t, const Vec3& colour, const Vec3& p) {
        const Corner c{{p[0], p[1], p[2], colour[0], colour[1], colour[2], s, t}};
        if (in_strip >= 2) {
            if (fan) {
                emit(first, previous, c);
            } else if (in_strip % 2 == 0) {
                emit(first, previous, c);  // first holds the one before previous
            } else {
                emit(previous, first, c);  // odd triangles of a strip keep the winding
            }
        }
        // A fan keeps its centre in `first`; a strip slides both along.
        if (in_strip == 0) {
            first = c;
        } else if (!fan && in_strip >= 2) {
            first = previous;
        }
        if (in_strip >= 1) previous = c;
        ++in_strip;
    }
    void end() {}
    void end_model() {
        if (!batches.empty() && batches.back().count == 0) batches.pop_back();
    }

private:
    struct Corner {
        float v[kTriangleVertexFloats];
    };
    void emit(const Corner& a, const Corner& b, const Corner& c) {
        vertices.insert(vertices.end(), a.v, a.v + kTriangleVertexFloats);
        vertices.insert(vertices.end(), b.v, b.v + kTriangleVertexFloats);
        vertices.insert(vertices.end(), c.v, c.v + kTriangleVertexFloats);
        batches.back().count += 3;
    }
    bool fan = false;
    int in_strip = 0;  // vertices of the current strip or fan so far
    Corner first{}, previous{};
};
