#include "tools/info/model_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "model/model_rules.h"
#include "model/texture_upload.h"
#include "pose/pose.h"
#include "tools/common/viewer_setup.h"

namespace info {
namespace {

using mdl::FileBuffer;

// True when `count` records of `size` bytes at `offset` lie inside the file.
// Computed in 64 bits so a huge count cannot wrap into a passing bound. The
// loader has validated what the viewer reads; the tool still checks each
// array it walks, so a report never reads outside a buffer.
bool fits(const FileBuffer& b, std::int64_t offset, std::int64_t count, std::int64_t size) {
    if (offset < 0 || count < 0) return false;
    return offset + count * size <= static_cast<std::int64_t>(b.size);
}

int clamp_count(std::int32_t n) { return n < 0 ? 0 : n; }

// Start of sequence `s`'s animation data, or null when it lies outside its buffer.
const std::uint8_t* anim_start(const ModelInstance& m, const mdl::SequenceRecord& s, std::int64_t bytes) {
    const mdl::ModelHeader h = m.main_header();
    const int g = s.group();
    if (g < 0 || g >= mdl::kMaxGroups) return nullptr;
    // Main-file sequences read group record 0, whatever group_count says.
    if (g == 0 && !fits(m.header, h.group_offset(), 1, mdl::GroupRecord::kSize)) return nullptr;
    const FileBuffer& buf = g == 0 ? m.header : m.group_data[g];
    const std::int64_t at = mdl::sequence_anim_start(m.header.data(), s);
    return fits(buf, at, 1, bytes) ? buf.data() + at : nullptr;
}

// Triangles of the command stream from each start, remembered by offset, so
// streams that share their tails (a mesh starting at every strip of one
// stream) are walked once. A stream's count is its first strip's triangles
// plus the count of the stream from the next strip: the walk goes forward to
// a known start or the stream's end, then fills in the starts it passed on
// the way back, so no stream is walked twice and nothing recurses.
class StreamTriangles {
public:
    StreamTriangles(const FileBuffer& b, ReportWork& work) : b_(b), work_(work) {}

    std::int64_t from(std::int64_t start) {
        std::int64_t at = start;
        std::int64_t total = 0;
        passed_.clear();
        for (;;) {
            if (const auto known = known_.find(at); known != known_.end()) {
                total = known->second;
                break;
            }
            if (!fits(b_, at, 1, mdl::kCommandEntrySize)) break;
            ++work_.strips_read;
            const int n = std::abs(mdl::load_i16(b_.data() + at));
            if (n == 0) break;
            passed_.push_back({at, n >= 3 ? n - 2 : 0});
            at += mdl::kCommandEntrySize + std::int64_t(n) * mdl::kCommandGroupSize;
        }
        known_.emplace(at, total);  // the stream's end (a known start stays as it is)
        for (auto p = passed_.rbegin(); p != passed_.rend(); ++p) {
            total += p->triangles;
            known_.emplace(p->at, total);
        }
        return total;
    }

private:
    struct Strip {
        std::int64_t at;
        int triangles;
    };
    const FileBuffer& b_;
    ReportWork& work_;
    std::unordered_map<std::int64_t, std::int64_t> known_;
    std::vector<Strip> passed_;
};

// The totals of one submodel record: its counts, and normals and triangles
// summed over its mesh array.
struct SubmodelRead {
    SubmodelEntry entry;
    std::int64_t mesh_first = 0, mesh_count = -1;  // -1: the array lies outside the file
};

// Fills normals and triangles of every submodel whose mesh array fits.
// Arrays that overlap share their records, so each record is read once: the
// arrays whose offsets fall in one class modulo the record size are taken by
// start, the records of their union summed in running totals, and an
// array's totals are the difference of two of those. The 32-bit totals wrap
// as an int sum of the meshes' counts would.
void sum_meshes(const FileBuffer& b, std::vector<SubmodelRead>& subs, ReportWork& work) {
    constexpr std::int64_t kSize = mdl::MeshRecord::kSize;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].mesh_count >= 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const std::int64_t a = subs[x].mesh_first, c = subs[y].mesh_first;
        return a % kSize != c % kSize ? a % kSize < c % kSize : a < c;
    });
    StreamTriangles triangles(b, work);
    std::vector<std::int64_t> normals_before, triangles_before;  // running totals, a run after another
    std::int64_t run_first = -1, run_end = -1;                   // the run's records: [run_first, run_end)
    std::size_t run_slot = 0;                                    // slot of run_first in the totals
    for (std::size_t i : order) {
        SubmodelRead& s = subs[i];
        if (run_first < 0 || s.mesh_first % kSize != run_first % kSize || s.mesh_first > run_end) {
            run_first = run_end = s.mesh_first;
            run_slot = normals_before.size();
            normals_before.push_back(0);
            triangles_before.push_back(0);
        }
        for (const std::int64_t end = s.mesh_first + s.mesh_count * kSize; run_end < end; run_end += kSize) {
            ++work.meshes_read;
            const mdl::MeshRecord mesh{b.data() + run_end};
            normals_before.push_back(normals_before.back() + mesh.normal_count());
            triangles_before.push_back(triangles_before.back() + triangles.from(mesh.command_offset()));
        }
        const std::size_t first = run_slot + std::size_t((s.mesh_first - run_first) / kSize);
        const std::size_t last = first + std::size_t(s.mesh_count);
        s.entry.normals = static_cast<std::int32_t>(normals_before[last] - normals_before[first]);
        s.entry.triangles = static_cast<std::int32_t>(triangles_before[last] - triangles_before[first]);
    }
}

// Every body part with its submodels' totals. The report holds one entry
// per submodel per part, as it prints; the reading behind them follows the
// distinct records: each submodel record is read once, and each mesh record
// and command strip once (sum_meshes).
std::vector<BodyPartEntry> body_parts(const FileBuffer& b, const mdl::ModelHeader& h, ReportWork& work) {
    std::vector<BodyPartEntry> parts;
    const int part_count = clamp_count(h.body_part_count());
    if (!fits(b, h.body_part_offset(), part_count, mdl::BodyPartRecord::kSize)) return parts;
    std::vector<SubmodelRead> subs;
    std::unordered_map<std::int64_t, std::size_t> sub_index;  // record offset -> index in subs
    const auto part_record = [&](int p) {
        return mdl::BodyPartRecord{b.data() + h.body_part_offset() + std::int64_t(p) * mdl::BodyPartRecord::kSize};
    };
    const auto part_submodels = [&](const mdl::BodyPartRecord& bp) {
        const int n = clamp_count(bp.submodel_count());
        return fits(b, bp.submodel_offset(), n, mdl::SubmodelRecord::kSize) ? n : -1;
    };
    for (int p = 0; p < part_count; ++p) {
        const mdl::BodyPartRecord bp = part_record(p);
        for (int s = 0; s < part_submodels(bp); ++s) {
            const std::int64_t at = bp.submodel_offset() + std::int64_t(s) * mdl::SubmodelRecord::kSize;
            if (!sub_index.emplace(at, subs.size()).second) continue;
            ++work.submodels_read;
            const mdl::SubmodelRecord sm{b.data() + at};
            SubmodelRead r;
            r.entry.vertices = sm.vertex_count();
            r.entry.meshes = sm.mesh_count();
            const int meshes = clamp_count(sm.mesh_count());
            if (fits(b, sm.mesh_offset(), meshes, mdl::MeshRecord::kSize)) {
                r.mesh_first = sm.mesh_offset();
                r.mesh_count = meshes;
            }
            subs.push_back(r);
        }
    }
    sum_meshes(b, subs, work);
    for (int p = 0; p < part_count; ++p) {
        const mdl::BodyPartRecord bp = part_record(p);
        BodyPartEntry e;
        e.body_divisor = bp.body_divisor();
        const int n = part_submodels(bp);
        if (n > 0) e.submodels.reserve(std::size_t(n));
        for (int s = 0; s < n; ++s) {
            const std::int64_t at = bp.submodel_offset() + std::int64_t(s) * mdl::SubmodelRecord::kSize;
            e.submodels.push_back(subs[sub_index.at(at)].entry);
        }
        parts.push_back(std::move(e));
    }
    return parts;
}

}  // namespace

std::string type_name(std::int32_t type) {
    static const struct {
        std::int32_t bit;
        const char* name;
    } kBits[] = {{mdl::CTL_MOVE_X, "move_x"}, {mdl::CTL_MOVE_Y, "move_y"}, {mdl::CTL_MOVE_Z, "move_z"},
                 {mdl::CTL_TURN_X, "turn_x"}, {mdl::CTL_TURN_Y, "turn_y"}, {mdl::CTL_TURN_Z, "turn_z"},
                 {mdl::CTL_WRAP, "wrap"}};
    std::string out;
    std::int32_t rest = type;
    for (const auto& b : kBits) {
        if (type & b.bit) {
            out += (out.empty() ? "" : "|") + std::string(b.name);
            rest &= ~b.bit;
        }
    }
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        out += (out.empty() ? "" : "|") + std::string(hex);
    }
    return out.empty() ? "none" : out;
}

std::string texture_flag_name(std::int32_t flags) {
    std::string out;
    if (flags & mdl::TEX_FLAT) out = "flat";
    if (flags & mdl::TEX_CHROME) out += out.empty() ? "chrome" : "|chrome";
    return out.empty() ? "none" : out;
}

ModelReport describe_model(ModelInstance& m, const std::string& path) {
    ModelReport r;
    const mdl::ModelHeader h = m.main_header();
    r.files.push_back({"main", path, m.header.size});
    if (m.texture_source == &m.texture_file) {
        r.textures_in_companion = true;
        r.files.push_back({"textures", mdl::texture_file_name(path), m.texture_file.size});
    }
    r.group_count = h.group_count();
    for (int g = 1; g < r.group_count && g < mdl::kMaxGroups; ++g) {
        r.files.push_back({"group " + std::to_string(g), mdl::group_file_name(path, g), m.group_data[g].size});
    }

    const int bone_count = clamp_count(h.bone_count());
    if (fits(m.header, h.bone_offset(), bone_count, mdl::BoneRecord::kSize)) {
        for (int i = 0; i < bone_count; ++i) {
            mdl::BoneRecord b = m.bone_record(i);
            BoneEntry e;
            e.parent = b.parent();
            for (int c = 0; c < 6; ++c) e.controller_slot[c] = b.controller_slot(c);
            r.bones.push_back(e);
        }
    }

    const int controller_count = clamp_count(h.controller_count());
    if (fits(m.header, h.controller_offset(), controller_count, mdl::ControllerRecord::kSize)) {
        for (int i = 0; i < controller_count; ++i) {
            mdl::ControllerRecord c = m.controller_record(i);
            r.controllers.push_back({c.type(), c.start(), c.end(), c.channel()});
        }
    }

    const int sequence_count = clamp_count(h.sequence_count());
    if (fits(m.header, h.sequence_offset(), sequence_count, mdl::SequenceRecord::kSize)) {
        for (int i = 0; i < sequence_count; ++i) {
            mdl::SequenceRecord s = m.sequence_record(i);
            SequenceEntry e;
            e.name = tools::sequence_name_at(m, i);
            e.fps = s.fps();
            e.frames = s.frame_count();
            e.length_ms = tools::sequence_length_ms_at(m, i);
            e.blend_count = s.blend_count();
            for (int a = 0; a < 2; ++a) {
                e.blend_type[a] = s.blend_type(a);
                e.blend_start[a] = s.blend_start(a);
                e.blend_end[a] = s.blend_end(a);
            }
            e.motion_flags = s.motion_flags();
            e.motion_bone = s.motion_bone();
            e.group = s.group();
            r.sequences.push_back(e);

            // Channels with data in any of the sequence's stored animations.
            const int blends = e.blend_count == 4 ? 4 : e.blend_count > 1 ? 2 : 1;
            const std::int64_t bytes = std::int64_t(blends) * bone_count * mdl::AnimChannels::kSize;
            const std::uint8_t* data = anim_start(m, s, bytes);
            if (!data || r.bones.size() != static_cast<std::size_t>(bone_count)) continue;
            for (int a = 0; a < blends; ++a) {
                for (int b = 0; b < bone_count; ++b) {
                    mdl::AnimChannels ch{data + (std::int64_t(a) * bone_count + b) * mdl::AnimChannels::kSize};
                    for (int c = 0; c < 6; ++c) {
                        if (ch.channel_offset(c) != 0) r.bones[static_cast<std::size_t>(b)].animated[c] = true;
                    }
                }
            }
        }
    }

    r.body_parts = body_parts(m.header, h, r.work);

    if (!r.body_parts.empty()) r.bodies = mdl::body_count(m.header.data());

    const FileBuffer& t = *m.texture_source;
    const mdl::ModelHeader th = m.texture_header();
    const int texture_count = clamp_count(th.texture_count());
    if (th.texture_offset() != 0 && fits(t, th.texture_offset(), texture_count, mdl::TextureRecord::kSize)) {
        for (int i = 0; i < texture_count; ++i) {
            mdl::TextureRecord tex{t.data() + th.texture_offset() + std::int64_t(i) * mdl::TextureRecord::kSize};
            r.textures.push_back(
                {tex.width(), tex.height(), mdl::texture_output_size(tex.width()),
                 mdl::texture_output_size(tex.height()), tex.flags()});
        }
    }
    r.skin_families = clamp_count(th.skin_family_count());
    r.skin_slots = clamp_count(th.skin_slot_count());
    if (fits(t, th.skin_offset(), std::int64_t(r.skin_families) * r.skin_slots, mdl::kSkinEntrySize)) {
        for (int f = 0; f < r.skin_families; ++f) {
            std::vector<int> row;
            for (int s = 0; s < r.skin_slots; ++s) {
                row.push_back(mdl::load_i16(t.data() + th.skin_offset() +
                                            (std::int64_t(f) * r.skin_slots + s) * mdl::kSkinEntrySize));
            }
            r.skins.push_back(std::move(row));
        }
    }
    return r;
}

PoseReport pose_at(ModelInstance& m, int sequence, double frame) {
    m.apply_start_settings();
    m.select_sequence(sequence);
    m.set_blend(0, 0.0);
    m.set_blend(1, 0.0);
    PoseReport p;
    p.sequence = m.current_sequence();
    p.name = m.sequence_name();
    p.requested_frame = frame;
    p.frame = tools::playback_frame(frame, m.sequence_record(p.sequence).frame_count());
    m.frame = p.frame;
    m.compute_pose();
    const int bones = m.main_header().bone_count();
    for (int i = 0; i < bones && i < mdl::kMaxBones; ++i) p.transforms.push_back(m.pose.bone_transform[i]);
    return p;
}

}  // namespace info
