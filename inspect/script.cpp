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

// A line's arguments, read in order; the first thing wrong with them is
// kept as the line's reason and the reads after it do nothing.
struct Args {
    const std::vector<std::string>& w;  // w[0] is the command
    std::string usage;                  // "frame F"
    std::string fault;

    // Exactly `n` arguments.
    Args(const std::vector<std::string>& words, std::string use, std::size_t n) : w(words), usage(std::move(use)) {
        const std::string& command = w[0];
        if (w.size() - 1 < n) fault = quoted(command) + " needs " + usage.substr(command.size() + 1);
        if (w.size() - 1 > n) fault = "extra argument " + quoted(w[n + 1]) + " after " + quoted(usage);
    }
    void whole(std::size_t i, const char* what, int& out) {
        if (fault.empty() && !tools::parse_int(w[i].c_str(), out)) fault = not_number(i, what);
    }
    void real(std::size_t i, const char* what, double& out) {
        if (fault.empty() && !tools::parse_real(w[i].c_str(), out)) fault = not_number(i, what);
    }
    std::string not_number(std::size_t i, const char* what) const {
        return quoted(w[0]) + ": " + quoted(w[i]) + " is not " + what;
    }
};

LineResult done() { return {}; }

LineResult on_off(Args a, bool& flag) {
    if (!a.fault.empty()) return bad(a.fault);
    if (a.w[1] == "on") {
        flag = true;
    } else if (a.w[1] == "off") {
        flag = false;
    } else {
        return bad(quoted(a.w[0]) + " takes on or off, not " + quoted(a.w[1]));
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
        Args a(w, "frame F", 1);
        double frame = 0;
        a.real(1, "a frame number", frame);
        if (!a.fault.empty()) return bad(a.fault);
        set_frame(m, frame);
        return done();
    }
    if (cmd == "pause" || cmd == "play" || cmd == "quit") {
        if (const Args a(w, cmd, 0); !a.fault.empty()) return bad(a.fault);
        if (cmd == "quit") {
            LineResult r;
            r.kind = LineResult::quit;
            return r;
        }
        s.playing = cmd == "play";
        return done();
    }
    if (cmd == "speed") {
        Args a(w, "speed X", 1);
        double speed = 0;
        a.real(1, "a number", speed);
        if (!a.fault.empty()) return bad(a.fault);
        if (speed < kMinSpeed || speed > kMaxSpeed) return bad("'speed' " + w[1] + " is not from 0.1 to 4");
        set_speed(s, speed);
        return done();
    }
    if (cmd == "controller") {
        Args a(w, "controller I VALUE", 2);
        int index = 0;
        double value = 0;
        a.whole(1, "a controller index", index);
        a.real(2, "a number", value);
        if (!a.fault.empty()) return bad(a.fault);
        const int count = m.main_header().controller_count();
        if (index < 0 || index >= count) {
            return bad("no controller " + w[1] + " " + of_count(count, "controller", "controllers"));
        }
        set_controller_value(m, s, index, value);
        return done();
    }
    if (cmd == "aux") {
        Args a(w, "aux VALUE", 1);
        double value = 0;
        a.real(1, "a number", value);
        if (!a.fault.empty()) return bad(a.fault);
        if (!has_aux_channel(m)) return bad("the model has no auxiliary channel (no controller on channel 4)");
        set_aux_value(m, s, value);
        return done();
    }
    if (cmd == "blend") {
        Args a(w, "blend AXIS VALUE", 2);
        int axis = 0;
        double value = 0;
        a.whole(1, "a blend axis (0 or 1)", axis);
        a.real(2, "a number", value);
        if (!a.fault.empty()) return bad(a.fault);
        if (axis < 0 || axis > 1) return bad("no blend axis " + w[1] + " (axes are 0 and 1)");
        if (m.sequence_record(m.current_sequence()).blend_type(axis) == 0) {
            return bad("sequence " + quoted(tools::sequence_name_at(m, m.current_sequence())) +
                       " does not blend on axis " + w[1]);
        }
        set_blend_value(m, s, axis, value);
        return done();
    }
    if (cmd == "body") {
        Args a(w, "body PART SUBMODEL", 2);
        int part = 0, submodel = 0;
        a.whole(1, "a body part index", part);
        a.whole(2, "a submodel index", submodel);
        if (!a.fault.empty()) return bad(a.fault);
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
        Args a(w, "skin N", 1);
        int family = 0;
        a.whole(1, "a skin family index", family);
        if (!a.fault.empty()) return bad(a.fault);
        const int families = skin_family_count(m);
        if (family < 0 || family >= families)
            return bad("no skin family " + w[1] + " " + of_count(families, "skin family", "skin families"));
        choose_skin(m, family);
        return done();
    }
    if (cmd == "skeleton") return on_off(Args(w, "skeleton on|off", 1), s.skeleton);
    if (cmd == "wireframe") return on_off(Args(w, "wireframe on|off", 1), s.wireframe);
    if (cmd == "shot") {
        if (w.size() != 2 && w.size() != 4) {
            return bad(w.size() < 2 ? "'shot' needs a file name" : "'shot' takes OUT.png or OUT.png W H");
        }
        LineResult r;
        r.kind = LineResult::shot_asked;
        r.shot.path = w[1];
        if (w.size() == 4) {
            Args a(w, "shot OUT.png W H", 3);
            a.whole(2, "a width in pixels", r.shot.width);
            a.whole(3, "a height in pixels", r.shot.height);
            if (!a.fault.empty()) return bad(a.fault);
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
        case LineResult::quit: return tools::kExitDone;
        case LineResult::bad:
            std::fprintf(err, "penwick-inspect: %s:%d: %s\n", file.c_str(), number_of_line, r.reason.c_str());
            return tools::kExitBadOption;
        case LineResult::shot_asked:
            if (!write_shot(r.shot, error)) {
                std::fprintf(err, "penwick-inspect: %s:%d: %s\n", file.c_str(), number_of_line, error.c_str());
                return tools::kExitNoOutput;
            }
            break;
        }
    }
    return tools::kExitDone;
}

}  // namespace inspect
