// The export tests' helper:
//   export_helper fixtures DIR       writes the fixture models into DIR
//   export_helper probe MODEL BODY   prints, as one JSON object, what the
//       outside reader compares the export with: the raw records (bone names
//       and parents, each bone's base values, its kernel quaternion and rest
//       model-space matrix, sequences, each body part's name and the name and
//       index of its drawn submodel with its stored vertices, normals,
//       command streams and bone indices, each texture's name and palette
//       expansion; names as the bytes the record holds) and, for every
//       "SEQUENCE FRAME" line on standard input, the pose engine's bone
//       transforms and the drawing pass's model-space vertices at that frame.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "model/model_loader.h"
#include "pose/math3d.h"
#include "pose/model_instance.h"
#include "pose/pose.h"
#include "render/draw_context.h"
#include "render/submodel_passes.h"
#include "tests/export/export_fixtures.h"

namespace {

// Names and palette bytes go out as quoted lowercase hex, two digits a byte, because raw bytes
// that are not UTF-8 or hold a quote would break the JSON. With `n` 0 the result is an empty
// string.
void hex(const std::uint8_t* p, std::size_t n) {
    std::putchar('"');
    for (std::size_t i = 0; i < n; ++i) std::printf("%02x", p[i]);
    std::putchar('"');
}

// Raw name bytes up to the NUL, at most `size`.
void name_hex(const char* bytes, std::size_t size) {
    // The search stops at `size`, since a name may fill its field with no terminator: the 32-byte
    // "wave" name of the rig model then prints whole, and a shorter one ends before its NUL.
    const void* nul = std::memchr(bytes, 0, size);
    hex(reinterpret_cast<const std::uint8_t*>(bytes), nul ? std::size_t(static_cast<const char*>(nul) - bytes) : size);
}

// Declared ahead of its definition because print_records needs each sequence's blend settings.
void viewer_settings(ModelInstance& m, int sequence);

// Prints the object's members without the enclosing braces, which probe adds. It changes `m` on
// the way: the selected sequence, blend settings, body and submodel are those of the last loop
// steps when it returns, so print_pose sets them again.
void print_records(ModelInstance& m, int body) {
    const mdl::ModelHeader h = m.main_header();
    const std::uint8_t* base = m.header.data();
    std::printf("\"bones\":[");
    // The rest pose: each bone's base values through the kernel, composed
    // down the hierarchy as pose evaluation composes a frame's pose.
    static Mat34 rest[mdl::kMaxBones];
    // Relies on a parent standing before its children in the bone table: `rest[b.parent()]` must
    // already be filled when the child is composed.
    for (int i = 0; i < h.bone_count(); ++i) {
        const mdl::BoneRecord b = m.bone_record(i);
        std::printf("%s{\"parent\":%d,\"name\":", i ? "," : "", b.parent());
        name_hex(b.name_bytes(), mdl::BoneRecord::kNameSize);
        Quat q;
        // Base values 3 to 5 are the angles; 0 to 2 are the translation, written into column 3
        // below.
        euler_to_quat(Vec3{{b.base(3), b.base(4), b.base(5)}}, q);
        Mat34 local;
        quat_to_matrix(q, local);
        for (int r = 0; r < 3; ++r) local[r][3] = b.base(r);
        // A negative parent marks a root, whose local matrix is already in model space. In the rig
        // model the root sits unrotated at (0, 0, 10) and the arm at (5, 0, 0) on it, so the arm's
        // rest translation is (5, 0, 10).
        if (b.parent() < 0) {
            rest[i] = local;
        } else {
            mat_compose(rest[b.parent()], local, rest[i]);
        }
        // Nine significant digits are enough for the reader to get back the exact float.
        std::printf(",\"position\":[%.9g,%.9g,%.9g],\"quat\":[%.9g,%.9g,%.9g,%.9g],\"rest\":[", double(b.base(0)),
                    double(b.base(1)), double(b.base(2)), double(q[0]), double(q[1]), double(q[2]), double(q[3]));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) std::printf("%s%.9g", r || c ? "," : "", double(rest[i][r][c]));
        }
        std::printf("]}");
    }
    std::printf("],\"sequences\":[");
    for (int i = 0; i < h.sequence_count(); ++i) {
        const mdl::SequenceRecord s = m.sequence_record(i);
        // Must run before the printf, which reads the blend settings this call leaves in `m`.
        viewer_settings(m, i);
        std::printf(
            "%s{\"fps\":%.9g,\"frames\":%d,\"blend_count\":%d,\"blend_setting\":[%d,%d],\"name\":", i ? "," : "",
            double(s.fps()), s.frame_count(), s.blend_count(), m.blend_setting[0], m.blend_setting[1]);
        name_hex(s.name_bytes(), mdl::SequenceRecord::kNameSize);
        std::printf("}");
    }
    std::printf("],\"parts\":[");
    // Chosen after the sequence loop, whose viewer_settings calls apply the start settings again;
    // print_pose keeps the same order.
    m.set_body(body);
    for (int part = 0; part < h.body_part_count(); ++part) {
        m.select_submodel(part);
        const mdl::SubmodelRecord sm = m.submodel;
        const SkinRow row = resolve_skin_row(m);
        const mdl::BodyPartRecord bp{base + h.body_part_offset() + mdl::BodyPartRecord::kSize * std::size_t(part)};
        std::printf("%s{\"name\":", part ? "," : "");
        name_hex(bp.name_bytes(), mdl::BodyPartRecord::kNameSize);
        // The record's index comes from its distance to the part's first submodel: two record
        // sizes further on gives 2. This works because `sm.at` points into the same buffer as
        // `base`.
        std::printf(",\"submodel\":%d,\"submodel_name\":",
                    int((sm.at - (base + bp.submodel_offset())) / std::ptrdiff_t(mdl::SubmodelRecord::kSize)));
        name_hex(sm.name_bytes(), mdl::SubmodelRecord::kNameSize);
        std::printf(",\"vertex_bones\":[");
        for (int v = 0; v < sm.vertex_count(); ++v)
            std::printf("%s%d", v ? "," : "", base[sm.vertex_bone_offset() + v]);
        // Normals are counted per mesh but stored in one array for the submodel. The mesh loop
        // sums the counts, so the two normal lists can only be printed after it.
        int normals = 0;
        std::printf("],\"vertices\":[");
        for (int v = 0; v < sm.vertex_count(); ++v) {
            const Vec3 x = load_vec3(base + sm.vertex_offset() + mdl::kVec3Size * std::size_t(v));
            std::printf("%s%.9g,%.9g,%.9g", v ? "," : "", double(x[0]), double(x[1]), double(x[2]));
        }
        std::printf("],\"meshes\":[");
        for (int i = 0; i < sm.mesh_count(); ++i) {
            const mdl::MeshRecord mesh{base + sm.mesh_offset() + mdl::MeshRecord::kSize * std::size_t(i)};
            normals += mesh.normal_count();
            const int texture = mesh_texture_index(row, mesh);
            const mdl::TextureRecord tex = mesh_texture(row, mesh);
            std::printf("%s{\"texture\":%d,\"width\":%d,\"height\":%d,\"runs\":[", i ? "," : "", texture, tex.width(),
                        tex.height());
            // A stream is a series of runs: a 16-bit count, then that many groups of four 16-bit
            // values (vertex, normal and two texel coordinates). A count of 5 is a strip with 40
            // bytes of groups, -4 a fan with 32, and 0 ends the stream.
            const std::uint8_t* cmd = base + mesh.command_offset();
            for (int r = 0;; ++r) {
                const int count = mdl::load_i16(cmd);
                cmd += 2;
                if (count == 0) break;
                std::printf("%s{\"fan\":%s,\"groups\":[", r ? "," : "", count < 0 ? "true" : "false");
                // `cmd` moves on 8 bytes a group, so after the last group it stands on the next
                // run's count.
                for (int g = 0; g < (count < 0 ? -count : count); ++g, cmd += 8) {
                    std::printf("%s%d,%d,%d,%d", g ? "," : "", mdl::load_i16(cmd), mdl::load_i16(cmd + 2),
                                mdl::load_i16(cmd + 4), mdl::load_i16(cmd + 6));
                }
                std::printf("]}");
            }
            std::printf("]}");
        }
        std::printf("],\"normal_bones\":[");
        for (int n = 0; n < normals; ++n) std::printf("%s%d", n ? "," : "", base[sm.normal_bone_offset() + n]);
        std::printf("],\"normals\":[");
        for (int n = 0; n < normals; ++n) {
            const Vec3 v = load_vec3(base + sm.normal_offset() + mdl::kVec3Size * std::size_t(n));
            std::printf("%s%.9g,%.9g,%.9g", n ? "," : "", double(v[0]), double(v[1]), double(v[2]));
        }
        std::printf("]}");
    }
    std::printf("],\"textures\":[");
    const mdl::ModelHeader th = m.texture_header();
    // Texture offsets count from the start of the file that holds the textures, which may be the
    // companion file, so `base` would be wrong here.
    const std::uint8_t* tfile = m.texture_source->data();
    // A texture offset of 0 means there is no texture table, and the list stays empty whatever the
    // count says.
    for (int i = 0; th.texture_offset() != 0 && i < th.texture_count(); ++i) {
        const mdl::TextureRecord tex{tfile + th.texture_offset() + mdl::TextureRecord::kSize * std::size_t(i)};
        const std::size_t count = std::size_t(tex.width()) * std::size_t(tex.height());
        const std::uint8_t* pixels = tfile + tex.pixel_offset();
        std::vector<std::uint8_t> rgb;
        for (std::size_t p = 0; p < count; ++p) {
            // The palette follows the pixels directly, three bytes a colour. In a 4 by 2 texture,
            // palette index 5 is found 8 + 15 = 23 bytes after the first pixel.
            const std::uint8_t* c = pixels + count + 3 * std::size_t(pixels[p]);
            rgb.insert(rgb.end(), c, c + 3);
        }
        std::printf("%s{\"name\":", i ? "," : "");
        name_hex(tex.name_bytes(), mdl::TextureRecord::kNameSize);
        std::printf(",\"width\":%d,\"height\":%d,\"flags\":%d,\"rgb\":", tex.width(), tex.height(), tex.flags());
        hex(rgb.data(), rgb.size());
        std::printf("}");
    }
    std::printf("]");
}

// The viewer's state for a sequence: its start settings, blend settings at
// 0 as in a fresh viewer, then its per-frame reset of both blend axes.
void viewer_settings(ModelInstance& m, int sequence) {
    m.apply_start_settings();
    // Cleared so that nothing set for an earlier sequence carries over into this one.
    m.blend_setting[0] = m.blend_setting[1] = 0;
    // Comes before set_blend, since the value 0 is turned into a setting through the selected
    // sequence's own blend range: mid-range for -45 to 45, the first end for 0 to 10.
    m.select_sequence(sequence);
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
}

// Sets up the whole state afresh for each request, then poses the bones before any vertex is
// transformed. Transforms print as one flat list, twelve numbers a bone, row by row; vertices
// print as one list per body part.
void print_pose(ModelInstance& m, int body, int sequence, float frame) {
    static DrawContext dc;  // large: the submodel scratch arrays
    viewer_settings(m, sequence);
    m.frame = frame;
    m.compute_pose();
    const mdl::ModelHeader h = m.main_header();
    std::printf("{\"transforms\":[");
    for (int i = 0; i < h.bone_count(); ++i) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c)
                std::printf("%s%.9g", i || r || c ? "," : "", double(m.pose.bone_transform[i][r][c]));
        }
    }
    std::printf("],\"vertices\":[");
    m.set_body(body);
    for (int part = 0; part < h.body_part_count(); ++part) {
        m.select_submodel(part);
        // Each part overwrites the same scratch array, so its vertices are printed before the next
        // part is selected.
        transform_vertices(m, dc);
        std::printf("%s[", part ? "," : "");
        for (int v = 0; v < m.submodel.vertex_count(); ++v) {
            std::printf("%s%.9g,%.9g,%.9g", v ? "," : "", double(dc.world_vertex[v][0]), double(dc.world_vertex[v][1]),
                        double(dc.world_vertex[v][2]));
        }
        std::printf("]");
    }
    std::printf("]}");
}

int probe(const std::string& path, int body) {
    static ModelInstance m;
    // A load error tests true. It is reported on stderr before anything is printed, so stdout
    // stays empty on failure. No texture uploader is passed, as this program opens no window.
    if (mdl::LoadError err = m.load_with(path, mdl::read_disk_file, nullptr)) {
        std::fputs(err.message().c_str(), stderr);
        return 1;
    }
    std::printf("{");
    print_records(m, body);
    std::printf(",\"poses\":[");
    int sequence = 0;
    double frame = 0;
    // Reads number pairs until the input ends or something does not parse; "2 1.5" asks for
    // sequence 2 at frame 1.5. With no requests, "poses" is an empty array and the object is still
    // complete.
    for (int n = 0; std::cin >> sequence >> frame; ++n) {
        if (n) std::printf(",");
        print_pose(m, body, sequence, float(frame));
    }
    std::printf("]}\n");
    return 0;
}

}  // namespace

// The exit status tells the caller what happened: 0 for success, 1 for a model that did not load,
// 2 for wrong arguments. A BODY that does not start with a number counts as 0.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "fixtures") {
        exportfix::write_all(argv[2]);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "probe") return probe(argv[2], std::atoi(argv[3]));
    std::fputs("usage: export_helper fixtures DIR | probe MODEL BODY < requests\n", stderr);
    return 2;
}
