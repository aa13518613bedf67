/*
 * Turns script text into changes of the model and its settings. A line is split into words, the
 * first word picks a handler from a table, and the handler checks its arguments before it calls a
 * setter from settings.h, so a rejected line changes nothing. The outcome travels back as a
 * LineResult, whose kind tells the script loop to go on, stop, report an error or have a picture
 * rendered. Order matters between lines: a blend is judged against the sequence that is current by
 * then, and a shot shows the state left by the lines before it.
 */
#include "inspect/script.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/common/cli_numbers.h"
#include "tools/common/viewer_setup.h"

namespace inspect {

namespace {

// Splits at runs of whitespace, so the carriage return of a CRLF file disappears too. A blank line
// gives an empty vector, which run_line must catch before anything reads w[0].
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The text after the first word, without surrounding blanks: sequence
// names may hold spaces.
std::string rest_after_command(const std::string& line) {
    // The whitespace that words() splits at, less the newline that getline has already taken, so
    // both agree on where the command ends.
    const char* blanks = " \t\r\v\f";
    std::size_t at = line.find_first_not_of(blanks);
    at = line.find_first_of(blanks, at);
    if (at == std::string::npos) return {};
    at = line.find_first_not_of(blanks, at);
    if (at == std::string::npos) return {};
    // A non-blank is known to exist here, so the backward search succeeds. For "sequence idle 2 "
    // the name starts at 9 and ends at 14, so 14 + 1 - 9 = 6 characters, "idle 2", are kept.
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
    // A reference, so the word list must outlive the Args; run_line holds it for the whole handler
    // call.
    const std::vector<std::string>& w;  // w[0] is the command
    std::string usage;                  // "frame F"
    std::string fault;

    // Exactly `n` arguments.
    Args(const std::vector<std::string>& words, std::string use, std::size_t n) : w(words), usage(std::move(use)) {
        // The list must hold at least the command: with no words, size() - 1 below would wrap
        // round to a huge count.
        const std::string& command = w[0];
        // The usage must start with the command and one space, which are cut off here: "frame F"
        // gives "'frame' needs F". With n = 0 this branch cannot be taken, so a bare usage such as
        // "pause" is not cut past its end.
        if (w.size() - 1 < n) fault = quoted(command) + " needs " + usage.substr(command.size() + 1);
        if (w.size() - 1 > n) fault = "extra argument " + quoted(w[n + 1]) + " after " + quoted(usage);
    }
    // The fault test comes before w[i] is touched, because after a wrong count that word may not
    // exist. A handler can therefore do all its reads and check the fault once, before it uses the
    // values.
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

// The flag is written only for the exact lower-case words; anything else is refused and leaves it
// as it was.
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

// "0.1", "4": the number as a person writes it.
std::string plain_number(double v) {
    // %g drops trailing zeros, where std::to_string would give "0.100000".
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// What a command's handler gets: the line's words (w[0] the command) and
// the line itself, for arguments that may hold spaces.
struct Line {
    // References into run_line's own variables, valid only while the handler runs; nothing in a
    // result may point at them.
    const std::vector<std::string>& w;
    const std::string& text;
    const char* usage;  // "frame F": the command and its arguments
};

// Takes the name from the raw line, not from the words, so spaces inside it survive as written.
// That is also why there is no argument count to check.
LineResult run_sequence(const Line& l, ModelInstance& m, Settings& s) {
    const std::string key = rest_after_command(l.text);
    if (key.empty()) return bad("'sequence' needs an index or a name");
    const int index = tools::find_sequence(m, key);
    if (index < 0)
        return bad("no sequence " + quoted(key) + " " + of_count(m.sequence_total(), "sequence", "sequences"));
    choose_sequence(m, s, index);
    return done();
}

LineResult run_frame(const Line& l, ModelInstance& m, Settings&) {
    Args a(l.w, l.usage, 1);
    double frame = 0;
    a.real(1, "a frame number", frame);
    if (!a.fault.empty()) return bad(a.fault);
    // There is no range check, as set_frame wraps numbers outside the sequence, negative ones
    // included.
    set_frame(m, frame);
    return done();
}

LineResult run_pause_or_play(const Line& l, ModelInstance&, Settings& s) {
    if (const Args a(l.w, l.usage, 0); !a.fault.empty()) return bad(a.fault);
    // Both commands share this handler, and the command word itself is the new state.
    s.playing = l.w[0] == "play";
    return done();
}

LineResult run_quit(const Line& l, ModelInstance&, Settings&) {
    if (const Args a(l.w, l.usage, 0); !a.fault.empty()) return bad(a.fault);
    LineResult r;
    r.kind = LineResult::quit;
    return r;
}

LineResult run_speed(const Line& l, ModelInstance&, Settings& s) {
    Args a(l.w, l.usage, 1);
    double speed = 0;
    a.real(1, "a number", speed);
    if (!a.fault.empty()) return bad(a.fault);
    // set_speed would clamp silently; a script gets an error instead, so that a mistyped speed is
    // noticed.
    if (speed < kMinSpeed || speed > kMaxSpeed) {
        return bad("'speed' " + l.w[1] + " is not from " + plain_number(kMinSpeed) + " to " + plain_number(kMaxSpeed));
    }
    set_speed(s, speed);
    return done();
}

LineResult run_controller(const Line& l, ModelInstance& m, Settings& s) {
    Args a(l.w, l.usage, 2);
    int index = 0;
    double value = 0;
    a.whole(1, "a controller index", index);
    a.real(2, "a number", value);
    if (!a.fault.empty()) return bad(a.fault);
    // The index is a place in the model's controller list, not a channel; set_controller_value
    // looks up the channel.
    const int count = m.main_header().controller_count();
    if (index < 0 || index >= count) {
        return bad("no controller " + l.w[1] + " " + of_count(count, "controller", "controllers"));
    }
    set_controller_value(m, s, index, value);
    return done();
}

LineResult run_aux(const Line& l, ModelInstance& m, Settings& s) {
    Args a(l.w, l.usage, 1);
    double value = 0;
    a.real(1, "a number", value);
    if (!a.fault.empty()) return bad(a.fault);
    if (!has_aux_channel(m)) return bad("the model has no auxiliary channel (no controller on channel 4)");
    set_aux_value(m, s, value);
    return done();
}

LineResult run_blend(const Line& l, ModelInstance& m, Settings& s) {
    Args a(l.w, l.usage, 2);
    int axis = 0;
    double value = 0;
    a.whole(1, "a blend axis (0 or 1)", axis);
    a.real(2, "a number", value);
    if (!a.fault.empty()) return bad(a.fault);
    if (axis < 0 || axis > 1) return bad("no blend axis " + l.w[1] + " (axes are 0 and 1)");
    // Tested against the current sequence, so a script must choose the sequence first. Choosing
    // one also puts both blends back to 0, so blend lines placed before it would be lost.
    if (m.sequence_record(m.current_sequence()).blend_type(axis) == 0) {
        return bad("sequence " + quoted(tools::sequence_name_at(m, m.current_sequence())) + " does not blend on axis " +
                   l.w[1]);
    }
    set_blend_value(m, s, axis, value);
    return done();
}

LineResult run_body(const Line& l, ModelInstance& m, Settings&) {
    Args a(l.w, l.usage, 2);
    int part = 0, submodel = 0;
    a.whole(1, "a body part index", part);
    a.whole(2, "a submodel index", submodel);
    if (!a.fault.empty()) return bad(a.fault);
    // The part must be proved valid before submodel_count is called, which reads that part's
    // record without a check of its own.
    const int parts = body_part_count(m);
    if (part < 0 || part >= parts) {
        return bad("no body part " + l.w[1] + " " + of_count(parts, "body part", "body parts"));
    }
    const int submodels = submodel_count(m, part);
    if (submodel < 0 || submodel >= submodels) {
        return bad("body part " + l.w[1] + " has no submodel " + l.w[2] + " (it has " + std::to_string(submodels) +
                   ")");
    }
    choose_submodel(m, part, submodel);
    return done();
}

LineResult run_skin(const Line& l, ModelInstance& m, Settings&) {
    Args a(l.w, l.usage, 1);
    int family = 0;
    a.whole(1, "a skin family index", family);
    if (!a.fault.empty()) return bad(a.fault);
    const int families = skin_family_count(m);
    if (family < 0 || family >= families) {
        return bad("no skin family " + l.w[1] + " " + of_count(families, "skin family", "skin families"));
    }
    choose_skin(m, family);
    return done();
}

LineResult run_skeleton(const Line& l, ModelInstance&, Settings& s) {
    return on_off(Args(l.w, l.usage, 1), s.skeleton);
}

LineResult run_wireframe(const Line& l, ModelInstance&, Settings& s) {
    return on_off(Args(l.w, l.usage, 1), s.wireframe);
}

// Only parsed: the picture is the caller's to render.
LineResult run_shot(const Line& l, ModelInstance&, Settings&) {
    const std::vector<std::string>& w = l.w;
    // Two counts are valid, which Args cannot express, so they are tested by hand: "shot a.png"
    // keeps the default size, "shot a.png 640 480" sets it, and "shot a.png 640" is refused.
    if (w.size() != 2 && w.size() != 4) {
        return bad(w.size() < 2 ? "'shot' needs a file name" : "'shot' takes OUT.png or OUT.png W H");
    }
    LineResult r;
    r.kind = LineResult::shot_asked;
    r.shot.path = w[1];
    if (w.size() == 4) {
        // The count of 3 is already certain here, so a fault can only come from a number that does
        // not parse.
        Args a(w, l.usage, 3);
        a.whole(2, "a width in pixels", r.shot.width);
        a.whole(3, "a height in pixels", r.shot.height);
        if (!a.fault.empty()) return bad(a.fault);
        if (r.shot.width < 1 || r.shot.height < 1 || r.shot.width > kMaxShotSide || r.shot.height > kMaxShotSide) {
            return bad("'shot' size " + w[2] + " x " + w[3] + " is not within 1 to " + std::to_string(kMaxShotSide));
        }
    }
    return r;
}

// The first word of the usage must equal the name, since Args cuts the usage by the command's
// length.
struct Command {
    const char* name;
    const char* usage;
    LineResult (*run)(const Line&, ModelInstance&, Settings&);
};

// The commands, in the order the usage lists them; each handler checks its
// own arguments.
constexpr Command kCommands[] = {
    {"sequence", "sequence N|NAME", run_sequence},
    {"frame", "frame F", run_frame},
    {"pause", "pause", run_pause_or_play},
    {"play", "play", run_pause_or_play},
    {"speed", "speed X", run_speed},
    {"controller", "controller I VALUE", run_controller},
    {"aux", "aux VALUE", run_aux},
    {"blend", "blend AXIS VALUE", run_blend},
    {"body", "body PART SUBMODEL", run_body},
    {"skin", "skin N", run_skin},
    {"skeleton", "skeleton on|off", run_skeleton},
    {"wireframe", "wireframe on|off", run_wireframe},
    {"shot", "shot OUT.png W H", run_shot},
    {"quit", "quit", run_quit},
};

}  // namespace

LineResult run_line(const std::string& line, ModelInstance& m, Settings& s) {
    const std::vector<std::string> w = words(line);
    // The test is on the first word, not the first character, so an indented '#' line is a comment
    // too.
    if (w.empty() || w[0][0] == '#') return done();
    for (const Command& c : kCommands) {
        if (w[0] == c.name) return c.run(Line{w, line, c.usage}, m, s);
    }
    return bad("unknown command " + quoted(w[0]));
}

int run_script(const std::string& file, const std::string& text, ModelInstance& m, Settings& s,
               const ShotWriter& write_shot, std::FILE* err) {
    std::istringstream in(text);
    int number_of_line = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the line is run, so skipped lines count and the first line is 1, as
        // editors number them.
        ++number_of_line;
        const LineResult r = run_line(line, m, s);
        std::string error;
        switch (r.kind) {
        case LineResult::done: break;
        // Leaves at once with the success status; the lines after it are not even parsed.
        case LineResult::quit: return tools::kExitDone;
        case LineResult::bad:
            std::fprintf(err, "penwick-inspect: %s:%d: %s\n", file.c_str(), number_of_line, r.reason.c_str());
            return tools::kExitBadOption;
        case LineResult::shot_asked:
            // Rendered before the next line is read, so later commands cannot alter this picture.
            // A failed shot ends the script with a status different from that of a bad line.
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
