#include "inspect/script.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/common/cli_numbers.h"
#include "tools/common/viewer_setup.h"

namespace inspect {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The text after the first word, without surrounding blanks: sequence
// names may hold spaces.
std::string rest_after_command(const std::string& line) {
    const char* blanks = " \t\r\v\f";
    std::size_t at = line.find_first_not_of(blanks);
    at = line.find_first_of(blanks, at);
    if (at == std::string::npos) return {};
    at = line.find_first_not_of(blanks, at);
    if (at == std::string::npos) return {};
    return line.substr(at, line.find_last_not_of(blanks) + 1 - at);
}

LineResult bad(std::string reason) {
    LineResult r;
    r.kind = LineResult::bad;
    r.reason = std::move(reason);
    return r;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Args {
    const std::string& command;
    const std::vector<std::string>& w;  // w[0] is the command
    std::string usage;                  // "frame F"

    // The reason when the line does not hold exactly `n` arguments, else empty.
    std::string count_fault(std::size_t n) const {
        if (w.size() - 1 < n) return quoted(command) + " needs " + usage.substr(command.size() + 1);
        if (w.size() - 1 > n) return "extra argument " + quoted(w[n + 1]) + " after " + quoted(usage);
        return {};
    }
};

bool number(const std::string& text, double& out) { return tools::parse_real(text.c_str(), out); }
bool whole(const std::string& text, int& out) { return tools::parse_int(text.c_str(), out); }
std::string not_number(const std::string& cmd, const std::string& text, const char* what) {
    return quoted(cmd) + ": " + quoted(text) + " is not " + what;
}

LineResult done() { return {}; }

LineResult on_off(const Args& a, bool& flag) {
    if (std::string f = a.count_fault(1); !f.empty()) return bad(f);
    if (a.w[1] == "on") {
        flag = true;
    } else if (a.w[1] == "off") {
        flag = false;
    } else {
        return bad(quoted(a.command) + " takes on or off, not " + quoted(a.w[1]));
    }
    return done();
}

std::string of_count(int count, const char* one, const char* many) {
    return "(the model has " + std::to_string(count) + " " + (count == 1 ? one : many) + ")";
}

}  // namespace

LineResult run_line(const std::string& line, ModelInstance& m, Settings& s) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') return done();
    const std::string& cmd = w[0];
    auto args = [&](const char* usage) { return Args{cmd, w, usage}; };

    if (cmd == "sequence") {
        const std::string key = rest_after_command(line);
        if (key.empty()) return bad("'sequence' needs an index or a name");
        const int index = tools::find_sequence(m, key);
        if (index < 0)
            return bad("no sequence " + quoted(key) + " " + of_count(m.sequence_total(), "sequence", "sequences"));
        choose_sequence(m, s, index);
        return done();
    }
    if (cmd == "frame") {
        const Args a = args("frame F");
        if (std::string f = a.count_fault(1); !f.empty()) return bad(f);
        double frame = 0;
        if (!number(w[1], frame)) return bad(not_number(cmd, w[1], "a frame number"));
        set_frame(m, frame);
        return done();
    }
    if (cmd == "pause" || cmd == "play" || cmd == "quit") {
        if (std::string f = args(cmd.c_str()).count_fault(0); !f.empty()) return bad(f);
        if (cmd == "quit") {
            LineResult r;
            r.kind = LineResult::quit;
            return r;
        }
        s.playing = cmd == "play";
        return done();
    }
    if (cmd == "speed") {
        const Args a = args("speed X");
        if (std::string f = a.count_fault(1); !f.empty()) return bad(f);
        double speed = 0;
        if (!number(w[1], speed)) return bad(not_number(cmd, w[1], "a number"));
        if (speed < kMinSpeed || speed > kMaxSpeed) return bad("'speed' " + w[1] + " is not from 0.1 to 4");
        set_speed(s, speed);
        return done();
    }
    if (cmd == "controller") {
        const Args a = args("controller I VALUE");
        if (std::string f = a.count_fault(2); !f.empty()) return bad(f);
        int index = 0;
        double value = 0;
        if (!whole(w[1], index)) return bad(not_number(cmd, w[1], "a controller index"));
        if (!number(w[2], value)) return bad(not_number(cmd, w[2], "a number"));
        const int count = m.main_header().controller_count();
        if (index < 0 || index >= count) {
            return bad("no controller " + w[1] + " " + of_count(count, "controller", "controllers"));
        }
        set_controller_value(m, s, index, value);
        return done();
    }
    if (cmd == "aux") {
        const Args a = args("aux VALUE");
        if (std::string f = a.count_fault(1); !f.empty()) return bad(f);
        double value = 0;
        if (!number(w[1], value)) return bad(not_number(cmd, w[1], "a number"));
        bool has_aux = false;
        for (int i = 0; i < m.main_header().controller_count(); ++i) has_aux |= m.controller_record(i).channel() == 4;
        if (!has_aux) return bad("the model has no auxiliary channel (no controller on channel 4)");
        set_aux_value(m, s, value);
        return done();
    }
    if (cmd == "blend") {
        const Args a = args("blend AXIS VALUE");
        if (std::string f = a.count_fault(2); !f.empty()) return bad(f);
        int axis = 0;
        double value = 0;
        if (!whole(w[1], axis)) return bad(not_number(cmd, w[1], "a blend axis (0 or 1)"));
        if (!number(w[2], value)) return bad(not_number(cmd, w[2], "a number"));
        if (axis < 0 || axis > 1) return bad("no blend axis " + w[1] + " (axes are 0 and 1)");
        if (m.sequence_record(m.current_sequence()).blend_type(axis) == 0) {
            return bad("sequence " + quoted(tools::sequence_name_at(m, m.current_sequence())) +
                       " does not blend on axis " + w[1]);
        }
        set_blend_value(m, s, axis, value);
        return done();
    }
    if (cmd == "body") {
        const Args a = args("body PART SUBMODEL");
        if (std::string f = a.count_fault(2); !f.empty()) return bad(f);
        int part = 0, submodel = 0;
        if (!whole(w[1], part)) return bad(not_number(cmd, w[1], "a body part index"));
        if (!whole(w[2], submodel)) return bad(not_number(cmd, w[2], "a submodel index"));
        const int parts = body_part_count(m);
        if (part < 0 || part >= parts)
            return bad("no body part " + w[1] + " " + of_count(parts, "body part", "body parts"));
        const int submodels = submodel_count(m, part);
        if (submodel < 0 || submodel >= submodels) {
            return bad("body part " + w[1] + " has no submodel " + w[2] + " (it has " + std::to_string(submodels) +
                       ")");
        }
        choose_submodel(m, part, submodel);
        return done();
    }
    if (cmd == "skin") {
        const Args a = args("skin N");
        if (std::string f = a.count_fault(1); !f.empty()) return bad(f);
        int family = 0;
        if (!whole(w[1], family)) return bad(not_number(cmd, w[1], "a skin family index"));
        const int families = skin_family_count(m);
        if (family < 0 || family >= families)
            return bad("no skin family " + w[1] + " " + of_count(families, "skin family", "skin families"));
        choose_skin(m, family);
        return done();
    }
    if (cmd == "skeleton") return on_off(args("skeleton on|off"), s.skeleton);
    if (cmd == "wireframe") return on_off(args("wireframe on|off"), s.wireframe);
    if (cmd == "shot") {
        if (w.size() != 2 && w.size() != 4) {
            return bad(w.size() < 2 ? "'shot' needs a file name" : "'shot' takes OUT.png or OUT.png W H");
        }
        LineResult r;
        r.kind = LineResult::shot_asked;
        r.shot.path = w[1];
        if (w.size() == 4) {
            if (!whole(w[2], r.shot.width)) return bad(not_number(cmd, w[2], "a width in pixels"));
            if (!whole(w[3], r.shot.height)) return bad(not_number(cmd, w[3], "a height in pixels"));
            if (r.shot.width < 1 || r.shot.height < 1 || r.shot.width > kMaxShotSide || r.shot.height > kMaxShotSide) {
                return bad("'shot' size " + w[2] + " x " + w[3] + " is not within 1 to 4096");
            }
        }
        return r;
    }
    return bad("unknown command " + quoted(cmd));
}

int run_script(const std::string& file, const std::string& text, ModelInstance& m, Settings& s,
               const ShotWriter& write_shot, std::FILE* err) {
    std::istringstream in(text);
    int number_of_line = 0;
    for (std::string line; std::getline(in, line);) {
        ++number_of_line;
        const LineResult r = run_line(line, m, s);
        std::string error;
        switch (r.kind) {
        case LineResult::done: break;
        case LineResult::quit: return kScriptDone;
        case LineResult::bad:
            std::fprintf(err, "penwick-inspect: %s:%d: %s\n", file.c_str(), number_of_line, r.reason.c_str());
            return kScriptBadLine;
        case LineResult::shot_asked:
            if (!write_shot(r.shot, error)) {
                std::fprintf(err, "penwick-inspect: %s:%d: %s\n", file.c_str(), number_of_line, error.c_str());
                return kScriptNoShot;
            }
            break;
        }
    }
    return kScriptDone;
}

}  // namespace inspect
