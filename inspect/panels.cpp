/*
 * The panels are built anew each frame from the model and settings, and a widget that was used
 * writes its change back at once, so panels further down the same frame already see it. Nothing is
 * drawn here: ImGui only records, and saving a picture only raises a flag for the caller.
 * build_panels needs a loaded model and must run between ImGui's new-frame calls and
 * ImGui::Render.
 */
#include "inspect/panels.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "model/texture_upload.h"
#include "tools/common/viewer_setup.h"

namespace inspect {

namespace {

const ImVec4 kProblemColour{1.0f, 0.45f, 0.35f, 1.0f};

void sequences_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Sequences", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ModelInstance& m = *in.model;
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    const int rows = m.sequence_total();
    // Room for the header and up to eight rows: 3 sequences take four lines, 20 take nine and
    // scroll.
    const float height = ImGui::GetTextLineHeightWithSpacing() * float(std::min(rows, 8) + 1) + 4.0f;
    // EndTable may only be called when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("sequences", 6, flags, ImVec2(0.0f, height))) return;
    // Freezes no column and one row, so the headings stay in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch);
    for (const char* column : {"fps", "frames", "ms", "blends", "group"}) {
        ImGui::TableSetupColumn(column, ImGuiTableColumnFlags_WidthFixed);
    }
    ImGui::TableHeadersRow();
    for (int i = 0; i < rows; ++i) {
        const mdl::SequenceRecord r = m.sequence_record(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // ImGui identifies a row by its label, and sequences may share a name or have none; the
        // index keeps their clicks apart.
        ImGui::PushID(i);
        const std::string name = tools::sequence_name_at(m, i);
        if (ImGui::Selectable(name.empty() ? "(no name)" : name.c_str(), i == m.current_sequence(),
                              ImGuiSelectableFlags_SpanAllColumns)) {
            choose_sequence(m, in.settings, i);
        }
        ImGui::PopID();
        const int frames = r.frame_count();
        const int ms = tools::sequence_length_ms_at(m, i);
        ImGui::TableNextColumn();
        ImGui::Text("%g", double(r.fps()));
        ImGui::TableNextColumn();
        ImGui::Text("%d", frames);
        ImGui::TableNextColumn();
        ImGui::Text("%d", ms);
        ImGui::TableNextColumn();
        ImGui::Text("%d", r.blend_count());
        ImGui::TableNextColumn();
        ImGui::Text("%d", r.group());
    }
    ImGui::EndTable();
}

void transport_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Transport", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ModelInstance& m = *in.model;
    Settings& s = in.settings;
    if (ImGui::Button(s.playing ? "Pause" : "Play", ImVec2(64, 0))) s.playing = !s.playing;
    ImGui::SameLine();
    // An arrow button shows no text; the string is only its identity.
    if (ImGui::ArrowButton("back", ImGuiDir_Left)) step_frame(m, -1);
    ImGui::SameLine();
    if (ImGui::ArrowButton("forward", ImGuiDir_Right)) step_frame(m, +1);
    ImGui::SameLine();
    const double fps = m.sequence_record(m.current_sequence()).fps();
    // Frame 15 at 30 fps shows 0.500 s; a rate of zero or less shows 0 instead of dividing by it.
    ImGui::Text("frame %.2f  time %.3f s", double(m.frame), fps > 0 ? m.frame / fps : 0.0);

    const int frames = frame_count(m);
    // The slider edits a copy, so a change reaches the model only through set_frame.
    float frame = m.frame;
    // With fewer than two frames there is nothing to scrub. The slider is greyed out, and its
    // upper bound is held at 1 so the range is never empty; 10 frames give 0 to 9.
    ImGui::BeginDisabled(frames < 2);
    if (ImGui::SliderFloat("frame", &frame, 0.0f, float(std::max(frames - 1, 1)), "%.2f")) set_frame(m, frame);
    ImGui::EndDisabled();
    // The float copy is written back only when the slider moves, so drawing the panel never rounds
    // the stored speed.
    float speed = float(s.speed);
    // The logarithmic scale gives the slow speeds more of the track.
    if (ImGui::SliderFloat("speed", &speed, float(kMinSpeed), float(kMaxSpeed), "%.2fx",
                           ImGuiSliderFlags_Logarithmic)) {
        set_speed(s, speed);
    }
}

// A slider over [start, end] (either order) showing `shown`, in degrees for
// a rotational type and in model units otherwise; true with the value
// dragged to when moved.
bool range_slider(const char* label, double shown, double start, double end, std::int32_t type, float& out) {
    const char* format = (type & mdl::CTL_ROTATION_MASK) != 0 ? "%.2f deg" : "%.3f units";
    const double lo = std::min(start, end), hi = std::max(start, end);
    // The slider starts from this value, and out is set even when the function returns false;
    // callers must go by the result.
    out = float(shown);
    // The file may give any float, but ImGui's float slider stops the
    // program on bounds that are not numbers or lie beyond half of FLT_MAX.
    constexpr double kSliderLimit = FLT_MAX / 2.0;
    // Written as a negated "in range" because comparisons with NaN are false: a NaN start makes
    // both lo and hi NaN and is caught here. A NaN end leaves lo and hi both equal to start, which
    // the empty-range test below catches.
    if (!(lo >= -kSliderLimit && hi <= kSliderLimit)) {
        ImGui::Text("%s: %g (range %g to %g, too wide for a slider)", label, shown, start, end);
        return false;
    }
    // Compared as floats, since that is what the slider gets: 16777216 and 16777217 differ as
    // doubles but are the same float.
    if (float(lo) == float(hi)) {
        ImGui::Text("%s: %g (empty range)", label, shown);
        return false;
    }
    return ImGui::SliderFloat(label, &out, float(lo), float(hi), format);
}

void controllers_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Controllers", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ModelInstance& m = *in.model;
    Settings& s = in.settings;
    const int count = m.main_header().controller_count();
    for (int i = 0; i < count; ++i) {
        const mdl::ControllerRecord c = m.controller_record(i);
        char label[64];
        // The index i and the channel are different numbers, so the label gives both; channel 4 is
        // labelled as the auxiliary one.
        if (c.channel() == 4) {
            std::snprintf(label, sizeof label, "aux (controller %d)", i);
        } else {
            std::snprintf(label, sizeof label, "controller %d (ch %d)", i, c.channel());
        }
        float v = 0;
        ImGui::PushID(i);
        // The setter runs only on a drag, so a value that is merely displayed is not rewritten
        // through its float copy.
        if (range_slider(label, controller_value(m, s, i), c.start(), c.end(), c.type(), v)) {
            set_controller_value(m, s, i, v);
        }
        ImGui::PopID();
    }
    if (count == 0) ImGui::TextDisabled("no controllers");
    if (!has_aux_channel(m)) ImGui::TextDisabled("no auxiliary channel");

    // Blend axes belong to the sequence, not the model, so they are looked up again each frame.
    const mdl::SequenceRecord seq = m.sequence_record(m.current_sequence());
    bool any_blend = false;
    for (int axis = 0; axis < 2; ++axis) {
        // Type 0 means the axis is unused. Each axis is tested by itself, so axis 1 can show
        // without axis 0.
        if (seq.blend_type(axis) == 0) continue;
        any_blend = true;
        char label[32];
        std::snprintf(label, sizeof label, "blend %d", axis);
        float v = 0;
        if (range_slider(label, s.blend[axis], seq.blend_start(axis), seq.blend_end(axis), seq.blend_type(axis), v)) {
            set_blend_value(m, s, axis, v);
        }
    }
    if (!any_blend) ImGui::TextDisabled("the sequence does not blend");
}

void body_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Body", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ModelInstance& m = *in.model;
    const int parts = body_part_count(m);
    for (int p = 0; p < parts; ++p) {
        // Each part's submodel is worked out from the model's single body number, read again for
        // each part so that a choice made in an earlier part this frame is taken in.
        const int choice = part_choice(m, p, m.body());
        const std::string part = std::to_string(p) + " " + body_part_name(m, p);
        const std::string current = std::to_string(choice) + " " + submodel_name(m, p, choice);
        ImGui::PushID(p);
        // EndCombo belongs inside the if: it may only be called while the list is open.
        if (ImGui::BeginCombo(part.c_str(), current.c_str())) {
            for (int sm = 0; sm < submodel_count(m, p); ++sm) {
                // The number in front keeps entries distinct for ImGui when submodel names repeat
                // or are empty.
                const std::string item = std::to_string(sm) + " " + submodel_name(m, p, sm);
                if (ImGui::Selectable(item.c_str(), sm == choice)) choose_submodel(m, p, sm);
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
    ImGui::Text("body %d of %d", m.body(), body_count(m));
    const int families = skin_family_count(m);
    if (families > 1) {
        int skin = m.skin;
        // With 3 families the slider runs from 0 to 2; a model with a single family gets no
        // slider.
        if (ImGui::SliderInt("skin family", &skin, 0, families - 1)) choose_skin(m, skin);
    }
}

const char* flag_text(std::int32_t flags) {
    static const char* const kNames[] = {"none", "flat", "chrome", "flat, chrome"};
    // The two kept bits are the index itself, so the order of the names relies on TEX_FLAT being 1
    // and TEX_CHROME 2: both set give 3, "flat, chrome". The mask keeps other flag bits from
    // reaching past the table.
    return kNames[flags & (mdl::TEX_FLAT | mdl::TEX_CHROME)];
}

void textures_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Textures")) return;
    const ModelInstance& m = *in.model;
    const int count = texture_count(m);
    if (count == 0) ImGui::TextDisabled("no textures");
    for (int i = 0; i < count; ++i) {
        const mdl::TextureRecord t = texture_record(m, i);
        const int w = mdl::texture_output_size(t.width()), h = mdl::texture_output_size(t.height());
        // Scales the longer side to 96 pixels and keeps the proportions: 256 x 128 gives 0.375, so
        // 96 x 48.
        const float scale = 96.0f / float(std::max(w, h));
        // The OpenGL backend takes the texture's GL name as its ImTextureID; the integer is
        // widened to pointer size before the cast. Only the name is recorded here, so the texture
        // must live until the draw data is rendered.
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_object(m, i))),
                     ImVec2(float(w) * scale, float(h) * scale), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
                     ImVec4(0.5f, 0.5f, 0.5f, 1));
        ImGui::SameLine();
        // Names come from the file, so they are passed as arguments and never as the format; a
        // percent sign in one is printed as it is.
        ImGui::Text("%d %s\nstored %d x %d\nuploaded %d x %d\nflags 0x%x (%s)", i, texture_name(m, i).c_str(),
                    t.width(), t.height(), w, h, unsigned(t.flags()), flag_text(t.flags()));
    }
}

void view_panel(Inspector& in, ViewCamera& camera) {
    if (!ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) return;
    Settings& s = in.settings;
    ImGui::Checkbox("skeleton", &s.skeleton);
    ImGui::SameLine();
    ImGui::Checkbox("wireframe", &s.wireframe);
    ImGui::SameLine();
    // Assigns a default-built camera, so its member defaults are the start view.
    if (ImGui::Button("reset view")) camera = ViewCamera{};
    ImGui::ColorEdit3("background", s.background);
    ImGui::TextDisabled("turn %.0f %.0f  pan %.2f %.2f  zoom %.2f", double(camera.turn_y), double(camera.turn_x),
                        double(camera.pan_x), double(camera.pan_y), double(camera.zoom_z));
    ImGui::TextDisabled("drag: left pans, right turns, middle zooms; z/x zoom,\nspace plays or pauses, arrows step");
}

// At the top, always in reach: the picture of the 3-D view to a PNG file.
void save_row(PanelState& ui) {
    // Only a request: the caller writes the picture after the scene is drawn and clears the flag,
    // so changes made in the panels this frame are in it.
    if (ImGui::Button("save PNG")) ui.save_asked = true;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    // The text after ## is not shown and serves only as identity. sizeof gives the buffer's full
    // size because png_path is an array; with a pointer it would not.
    ImGui::InputText("##png", ui.png_path, sizeof ui.png_path);
    if (!ui.save_message.empty()) ImGui::TextWrapped("%s", ui.save_message.c_str());
}

void info_panel(Inspector& in) {
    if (!ImGui::CollapsingHeader("Info", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ModelInstance& m = *in.model;
    const mdl::ModelHeader h = m.main_header();
    ImGui::TextWrapped("main %s (%zu bytes)", in.path.c_str(), m.header.size);
    // Comparing addresses tells whether the textures come from the companion file; otherwise the
    // line is left out.
    if (m.texture_source == &m.texture_file) {
        ImGui::TextWrapped("textures %s (%zu bytes)", mdl::texture_file_name(in.path).c_str(), m.texture_file.size);
    }
    // Starts at 1 because group 0 has no companion file: a count of 3 lists groups 1 and 2. The
    // second bound keeps the index within the supported groups when the header claims more.
    for (int g = 1; g < h.group_count() && g < mdl::kMaxGroups; ++g) {
        ImGui::TextWrapped("group %d %s (%zu bytes)", g, mdl::group_file_name(in.path, g).c_str(),
                           m.group_data[g].size);
    }
    ImGui::Text("bones %d  controllers %d  sequences %d", h.bone_count(), h.controller_count(), h.sequence_count());
    ImGui::Text("body parts %d  bodies %d  textures %d  skins %d", h.body_part_count(), body_count(m), texture_count(m),
                skin_family_count(m));
    ImGui::Text("pose: %s frame %.2f, body %d", tools::sequence_name_at(m, m.current_sequence()).c_str(),
                double(m.frame), m.body());
    if (in.reloads > 0) ImGui::Text("reloaded %d times", in.reloads);
}

}  // namespace

void build_panels(Inspector& in, ViewCamera& camera, PanelState& ui, int window_height) {
    // Position and size apply to the next Begin, so they come first; set every frame, they make
    // the panel follow the window's height.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(kPanelWidth), float(window_height)));
    ImGui::Begin("penwick-inspect", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushItemWidth(-150.0f);  // room for the labels on the right
    // Stays until a reload succeeds, since that is what clears reload_problem.
    if (!in.reload_problem.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kProblemColour);
        ImGui::TextWrapped("%s", in.reload_problem.c_str());
        ImGui::PopStyleColor();
        ImGui::TextWrapped("Showing the last model that loaded.");
        ImGui::Separator();
    }
    save_row(ui);
    sequences_panel(in);
    transport_panel(in);
    controllers_panel(in);
    body_panel(in);
    textures_panel(in);
    view_panel(in, camera);
    info_panel(in);
    // Item widths are a stack, so this balances the push above. End must follow every Begin,
    // whatever Begin returned.
    ImGui::PopItemWidth();
    ImGui::End();
}

}  // namespace inspect
