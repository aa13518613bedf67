/*
 * Finds the differences between two models by reducing each to what it draws and how it poses. One
 * body's command streams become plain lists of triangle corners, each a bone and a position, so
 * stored vertices may be merged or reordered without counting as a difference. The comparison
 * matches these lists, the textures and the normals part by part, then poses both models frame by
 * frame and compares their bone matrices. Distances are judged relative to a size the caller
 * measures beforehand. The work is done on the caller's instances, which are left with another
 * body, sequence, frame and pose selected.
 */
#include "tests/import/model_compare.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/command_stream.h"
#include "render/submodel_passes.h"
#include "tools/common/viewer_setup.h"

namespace importcheck {

namespace {

// The values are passed as doubles, so counts need %g in `fmt` as well. A format that uses fewer
// than three values ignores the rest, and text past 255 characters is cut.
std::string format(const char* fmt, double a, double b = 0, double c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// `at` is in the space of `bone`, so two points are comparable only on the same bone or after both
// are moved into model space.
struct Point {
    int bone;
    Vec3 at;
};

// What one drawn mesh shows: its texture and the vertices and normals of
// its triangles that can be seen (two corners on one stored vertex, or on
// two with one position and bone, have no area in any pose).
struct MeshView {
    // Both fields refer to the model's own bytes without copying them, so a view must not outlive
    // the model it was taken from.
    mdl::TextureRecord texture{nullptr};
    const std::uint8_t* texture_file = nullptr;
    std::vector<Point> vertices, normals;  // three per triangle, corners in GL's order
};

// A body part that draws: its name and its submodel's as the export names
// them (the record's text, or "part N" and "submodel M" when empty), and
// its meshes that draw.
struct PartView {
    std::string name, submodel;
    std::vector<MeshView> meshes;
};

// The search for the end stops at 64 bytes, so a name that fills its field without a terminator is
// still read within it.
std::string record_name(const std::uint8_t* at, const std::string& fallback) {
    const std::string text(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), 64));
    return text.empty() ? fallback : text;
}

// The body is set first, since the skin row and the selected submodels are read from the instance
// afterwards. Parts that draw nothing are left out, so an index into the result is not a body part
// number; the fallback name keeps the real one.
std::vector<PartView> drawn_parts(ModelInstance& m, int body) {
    std::vector<PartView> parts;
    const std::uint8_t* base = m.header.data();
    m.set_body(body);
    const SkinRow row = resolve_skin_row(m);
    for (int p = 0; p < m.main_header().body_part_count(); ++p) {
        m.select_submodel(p);
        const mdl::SubmodelRecord sm = m.submodel;
        auto vertex = [&](int v) {
            // Bones and positions lie in separate arrays under the same vertex number: one byte
            // each for the bone, one packed vector each for the position.
            return Point{base[sm.vertex_bone_offset() + v], load_vec3(base + sm.vertex_offset() + mdl::kVec3Size * std::size_t(v))};
        };
        auto normal = [&](int n) {
            return Point{base[sm.normal_bone_offset() + n], load_vec3(base + sm.normal_offset() + mdl::kVec3Size * std::size_t(n))};
        };
        std::vector<MeshView> meshes;
        for (int i = 0; i < sm.mesh_count(); ++i) {
            const mdl::MeshRecord rec{base + sm.mesh_offset() + mdl::MeshRecord::kSize * std::size_t(i)};
            MeshView view;
            view.texture = mesh_texture(row, rec);
            // Textures may lie in a companion file, so their pixel offsets count from the texture
            // source's data, while the geometry's offsets count from `base`.
            view.texture_file = m.texture_source->data();
            mdl::CommandStream stream(base + rec.command_offset());
            for (mdl::CommandStrip s = stream.next(); s; s = stream.next()) {
                // A strip or fan of n corners gives n - 2 triangles, and none when n is below 3.
                for (int k = 0; k + 2 < s.count; ++k) {
                    // GL's order of the corners: a strip's odd triangles swap their first two.
                    const bool odd = !s.fan && (k & 1);
                    // For k = 1 a strip gives corners 2, 1, 3 and a fan 0, 2, 3; for k = 0 both
                    // give 0, 1, 2. Without the swap every second triangle of a strip would seem
                    // to face the other way.
                    const mdl::CommandGroup c[3] = {s.group(s.fan ? 0 : odd ? k + 1 : k), s.group(odd ? k : k + 1),
                                                    s.group(k + 2)};
                    bool visible = true;
                    // Tests the three edges 0-1, 1-2 and 2-0. Equal positions on different bones
                    // don't hide a triangle, because another pose can draw them apart.
                    for (int a = 0; a < 3; ++a) {
                        const Point pa = vertex(c[a].vertex()), pb = vertex(c[(a + 1) % 3].vertex());
                        if (c[a].vertex() == c[(a + 1) % 3].vertex() ||
                            (pa.bone == pb.bone && std::memcmp(&pa.at, &pb.at, sizeof(Vec3)) == 0)) {
                            visible = false;
                        }
                    }
                    if (!visible) continue;
                    for (const auto& g : c) {
                        view.vertices.push_back(vertex(g.vertex()));
                        view.normals.push_back(normal(g.normal()));
                    }
                }
            }
            // A mesh with no visible triangle is dropped on both sides, so losing one on the way
            // is no difference.
            if (!view.vertices.empty()) meshes.push_back(std::move(view));
        }
        if (meshes.empty()) continue;
        const mdl::BodyPartRecord bp{base + m.main_header().body_part_offset() + mdl::BodyPartRecord::kSize * std::size_t(p)};
        // The selected record carries no number, so its index comes from its distance to the
        // part's first submodel: two record sizes further on is submodel 2.
        const std::size_t index = std::size_t(sm.at - (base + bp.submodel_offset())) / mdl::SubmodelRecord::kSize;
        parts.push_back({record_name(bp.at, "part " + std::to_string(p)),
                         record_name(sm.at, "submodel " + std::to_string(index)), std::move(meshes)});
    }
    return parts;
}

// Whether every point of `a` has one of `b` on its bone within `bound`.
bool covered(const std::vector<Point>& a, const std::vector<Point>& b, double bound, Point& missing) {
    // An empty `a` is covered by anything, so callers ask in both directions. `missing` is written
    // only on failure and then holds the first point without a partner.
    for (const Point& p : a) {
        bool found = false;
        for (const Point& q : b) {
            // The same coordinates on another bone are another place, so they can't count as a
            // match.
            if (q.bone != p.bone) continue;
            double d2 = 0;
            for (int k = 0; k < 3; ++k) d2 += (double(p.at[k]) - q.at[k]) * (double(p.at[k]) - q.at[k]);
            if (d2 <= bound * bound) {
                found = true;
                break;
            }
        }
        if (!found) {
            missing = p;
            return false;
        }
    }
    return true;
}

// The palette follows the pixel indices directly, three bytes a colour: in a 4 x 2 texture, index
// 5 finds its colour at byte 8 + 3 * 5 = 23. Comparing colours instead of indices lets a palette
// come back in another order.
std::vector<std::uint8_t> texture_rgb(const MeshView& v) {
    const std::size_t count = std::size_t(v.texture.width()) * std::size_t(v.texture.height());
    const std::uint8_t* pixels = v.texture_file + v.texture.pixel_offset();
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&rgb[3 * i], pixels + count + 3 * std::size_t(pixels[i]), 3);
    return rgb;
}

// Puts either model into the same state whatever was posed before, so that a difference in the
// bone transforms comes from the models. The blends are zeroed after the start settings, which
// would otherwise decide them.
void start_pose(ModelInstance& m, int sequence, float frame) {
    m.apply_start_settings();
    m.blend_setting[0] = m.blend_setting[1] = 0;
    m.select_sequence(sequence);
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
    m.frame = frame;
    m.compute_pose();
}

// The rest pose of `m`'s bones: each at its base values, as the export
// writes the rest pose.
std::vector<Mat34> rest_pose(const ModelInstance& m) {
    // Relies on each parent standing before its children in the bone list: world[parent] must be
    // filled when a child is composed onto it.
    std::vector<Mat34> world(std::size_t(m.main_header().bone_count()));
    for (std::size_t b = 0; b < world.size(); ++b) {
        const mdl::BoneRecord rec = m.bone_record(int(b));
        Quat q;
        euler_to_quat(Vec3{{rec.base(3), rec.base(4), rec.base(5)}}, q);
        Mat34 local;
        quat_to_matrix(q, local);
        // Base values 0 to 2 are the position and go into the matrix's fourth column; 3 to 5 are
        // the angles used above.
        for (int r = 0; r < 3; ++r) local[r][3] = rec.base(r);
        // A negative parent marks a root, whose local matrix is already its model-space one.
        if (rec.parent() < 0) {
            world[b] = local;
        } else {
            mat_compose(world[std::size_t(rec.parent())], local, world[b]);
        }
    }
    return world;
}

// Normals turned into model space by `rest`, all on one bone.
std::vector<Point> rest_normals(const std::vector<Mat34>& rest, const std::vector<Point>& normals) {
    std::vector<Point> out;
    for (const Point& n : normals) {
        const Mat34& t = rest[std::size_t(n.bone)];
        Vec3 d;
        // Uses only the three rotation columns: a normal is a direction, and the bone's position
        // must not shift it.
        for (int r = 0; r < 3; ++r) d[r] = float(double(t[r][0]) * n.at[0] + double(t[r][1]) * n.at[1] + double(t[r][2]) * n.at[2]);
        // glTF holds unit normals only; the direction is what comes back.
        vec_normalize(d);
        // All get bone 0 so that the bone test in covered() passes for every pair and only
        // directions decide.
        out.push_back({0, d});
    }
    return out;
}

// Whether every triangle of `a` has one in `b` whose corners lie within
// `bound` of its own in the same turning order (so the same winding), all at
// the rest pose `rest`.
bool triangles_covered(const std::vector<Point>& a, const std::vector<Point>& b, const std::vector<Mat34>& rest,
                       double bound) {
    // Moves corners into model space, so the bone numbers play no part here; the separate vertex
    // check in compare() tests those.
    auto place = [&](const Point& p) {
        Vec3 w;
        vec_transform(p.at, rest[std::size_t(p.bone)], w);
        return w;
    };
    std::vector<Vec3> pa, pb;
    for (const Point& p : a) pa.push_back(place(p));
    for (const Point& p : b) pb.push_back(place(p));
    auto near = [&](const Vec3& x, const Vec3& y) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += (double(x[k]) - y[k]) * (double(x[k]) - y[k]);
        return d2 <= bound * bound;
    };
    for (std::size_t i = 0; i + 2 < pa.size(); i += 3) {
        bool found = false;
        for (std::size_t j = 0; j + 2 < pb.size() && !found; j += 3) {
            // The same triangle may start at any corner, so 0-1-2, 1-2-0 and 2-0-1 all match. The
            // mirrored order 0-2-1 is never tried, which makes a flipped triangle a miss.
            for (int turn = 0; turn < 3 && !found; ++turn) {
                found = near(pa[i], pb[j + std::size_t(turn)]) && near(pa[i + 1], pb[j + std::size_t((turn + 1) % 3)]) &&
                        near(pa[i + 2], pb[j + std::size_t((turn + 2) % 3)]);
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

// Null means the loader refused the file; otherwise the caller owns the instance, with its start
// settings applied.
std::unique_ptr<ModelInstance> load(const std::string& path) {
    auto m = std::make_unique<ModelInstance>();
    if (!tools::load_like_viewer(*m, path, nullptr)) return nullptr;
    m->apply_start_settings();
    return m;
}

double body_size(ModelInstance& m, int body) {
    // Must come before the loop, which places the vertices with the transforms computed here for
    // frame 0 of sequence 0.
    start_pose(m, 0, 0);
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    auto extend = [&](const Vec3& p) {
        for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
    };
    for (const auto& part : drawn_parts(m, body)) {
        for (const MeshView& mesh : part.meshes) {
            for (const Point& p : mesh.vertices) {
                Vec3 w;
                vec_transform(p.at, m.pose.bone_transform[p.bone], w);
                extend(w);
            }
        }
    }
    // The box is still inside out when no vertex was drawn, so the bones' origins, the fourth
    // column of each transform, stand in for them.
    if (!(lo[0] <= hi[0])) {
        for (int b = 0; b < m.main_header().bone_count(); ++b) {
            const Mat34& t = m.pose.bone_transform[b];
            extend(Vec3{{t[0][3], t[1][3], t[2][3]}});
        }
    }
    // Neither vertices nor bones: the size is 0, which compare() accepts.
    if (!(lo[0] <= hi[0])) return 0;
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) + (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

std::vector<std::string> compare(ModelInstance& original, int body, ModelInstance& back, double size, Bounds bounds,
                                 int& frames_compared) {
    std::vector<std::string> faults;
    // A size of 0 would make every bound 0 and divide by zero below, so the bounds then count in
    // plain units.
    const double length = size > 0 ? size : 1.0;
    frames_compared = 0;

    // Bodies: every part the body draws, its meshes and their textures.
    const auto a = drawn_parts(original, body);
    // The original's rest pose places the points of both models, so a bone number has to mean the
    // same bone in each. A change in the bones themselves shows up in the pose comparison further
    // down.
    const std::vector<Mat34> rest = rest_pose(original);
    // Body 0, because what came back holds only the one body that was exported.
    const auto b = drawn_parts(back, 0);
    if (a.size() != b.size()) {
        faults.push_back(format("%g body parts draw, %g came back", double(a.size()), double(b.size())));
    }
    // Differing counts are already reported; the parts both lists have are still compared, which
    // helps to see where they diverge.
    for (std::size_t p = 0; p < a.size() && p < b.size(); ++p) {
        const std::string part = "body part " + std::to_string(p) + ": ";
        if (bounds.names && (a[p].name != b[p].name || a[p].submodel != b[p].submodel)) {
            faults.push_back(part + "named " + b[p].name + "/" + b[p].submodel + ", not " + a[p].name + "/" + a[p].submodel);
        }
        // Meshes are paired by index, so with unequal counts the pairs would mean nothing.
        if (a[p].meshes.size() != b[p].meshes.size()) {
            faults.push_back(part + format("%g meshes draw, %g came back", double(a[p].meshes.size()), double(b[p].meshes.size())));
            continue;
        }
        for (std::size_t k = 0; k < a[p].meshes.size(); ++k) {
            const std::string mesh = part + "mesh " + std::to_string(k) + ": ";
            const MeshView &x = a[p].meshes[k], &y = b[p].meshes[k];
            if (x.texture.width() != y.texture.width() || x.texture.height() != y.texture.height() ||
                x.texture.flags() != y.texture.flags()) {
                faults.push_back(mesh + format("texture %g x %g, flags differ or size came back %g", x.texture.width(),
                                               x.texture.height(), y.texture.width()));
            } else if (texture_rgb(x) != texture_rgb(y)) {
                faults.push_back(mesh + "texture pixels differ");
            }
            // Both directions are needed: the first finds triangles that were lost, the second
            // ones that were added.
            if (!triangles_covered(x.vertices, y.vertices, rest, bounds.vertex * length) ||
                !triangles_covered(y.vertices, x.vertices, rest, bounds.vertex * length)) {
                faults.push_back(mesh + "a triangle has no counterpart with the same corners and winding");
            }
            Point missing{};
            // The second call runs only if the first succeeds, so `missing` belongs to whichever
            // direction failed.
            if (!covered(y.vertices, x.vertices, bounds.vertex * length, missing) ||
                !covered(x.vertices, y.vertices, bounds.vertex * length, missing)) {
                faults.push_back(mesh + format("vertex (%g, %g, %g) has no counterpart", missing.at[0], missing.at[1],
                                               missing.at[2]) + " on bone " + std::to_string(missing.bone));
            }
            // Normals by their direction at the original's rest pose (the
            // export's rest pose, which the import keeps): glTF binds a
            // normal to its vertex's joint, so a normal on another bone than
            // its vertex comes back on the vertex's.
            const auto nx = rest_normals(rest, x.normals), ny = rest_normals(rest, y.normals);
            // The bound isn't multiplied by the length here, since unit directions have no scale.
            if (!covered(ny, nx, bounds.pose, missing) || !covered(nx, ny, bounds.pose, missing)) {
                faults.push_back(mesh + format("normal (%g, %g, %g) has no counterpart", missing.at[0], missing.at[1],
                                               missing.at[2]) + " on bone " + std::to_string(missing.bone));
            }
        }
    }

    // Poses: every sequence at the frames both hold.
    const int bones = original.main_header().bone_count();
    // A model that draws nothing has no skin in glTF, so no joints come back.
    if (a.empty() && back.main_header().bone_count() == 0) return faults;
    // The loops below use one bone index for both models, so unequal counts end the comparison
    // with the faults found so far.
    if (back.main_header().bone_count() != bones) {
        faults.push_back(format("%g bones, %g came back", bones, back.main_header().bone_count()));
        return faults;
    }
    const int sequences = original.sequence_total();
    if (back.sequence_total() != sequences) {
        faults.push_back(format("%g sequences, %g came back", sequences, back.sequence_total()));
        return faults;
    }
    for (int s = 0; s < sequences; ++s) {
        const mdl::SequenceRecord so = original.sequence_record(s), sb = back.sequence_record(s);
        const std::string seq = "sequence " + std::to_string(s) + ": ";
        // Stops at the terminator or the end of the field, so leftover bytes behind a shorter name
        // don't matter.
        if (std::strncmp(so.name_bytes(), sb.name_bytes(), mdl::SequenceRecord::kNameSize) != 0) {
            faults.push_back(seq + "its name differs");
        }
        // At different rates the same duration takes different numbers of frames, so the counts
        // are comparable only at equal rates.
        if (so.fps() == sb.fps() && so.frame_count() != sb.frame_count()) {
            faults.push_back(seq + format("%g frames, %g came back", so.frame_count(), sb.frame_count()));
        }
        double worst = 0;
        int worst_frame = 0, worst_at = 0;
        for (int k = 0; k < so.frame_count(); ++k) {
            // Finds the frame of `back` at the same time: from 10 to 30 frames a second, frame 3
            // becomes 9. From 30 to 20, frame 3 becomes 2, but frame 1 becomes 0.67 and is skipped
            // below. A single frame is at time 0 whatever the rate.
            const double f = so.frame_count() > 1 ? k * double(sb.fps()) / so.fps() : 0.0;
            const double whole = std::round(f);
            if (std::fabs(f - whole) > 1e-4 || whole >= sb.frame_count()) continue;
            start_pose(original, s, float(k));
            start_pose(back, s, float(whole));
            ++frames_compared;
            for (int i = 0; i < bones; ++i) {
                const Mat34& x = original.pose.bone_transform[i];
                const Mat34& y = back.pose.bone_transform[i];
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        // Column 3 is the bone's position and is divided by the model's length;
                        // the rotation entries have no unit and are compared as they are.
                        const double d = std::fabs(double(x[r][c]) - y[r][c]) / (c == 3 ? length : 1.0);
                        // The negated test also lets NaN through, which is kept as infinity so
                        // that no later finite difference can replace it. The place is packed into
                        // one number: bone 7, row 2, column 3 gives 723.
                        if (!(d <= worst)) worst = std::isnan(d) ? INFINITY : d, worst_frame = k, worst_at = i * 100 + r * 10 + c;
                    }
                }
            }
        }
        if (!(worst <= bounds.pose)) {
            faults.push_back(seq + format("frame %g is %g of the model's size from the original (bone, row, column %g)", worst_frame, worst, worst_at));
        }
    }
    // An empty list proves nothing about the poses when frames_compared is 0, so callers have to
    // look at both.
    return faults;
}

}  // namespace importcheck
