// The inspector's script mode: one command a line, each applied through the
// same functions the widgets call (settings.h).
//
//   sequence N|NAME    frame F        pause        play        speed X
//   controller I VALUE aux VALUE      blend AXIS VALUE
//   body PART SUBMODEL skin N         skeleton on|off          wireframe on|off
//   shot OUT.png [W H] quit
//
// Blank lines and lines starting with '#' are skipped (they still count for
// line numbers). A bad line stops the script: its number and reason are
// reported and nothing after it runs.
#pragma once

#include <functional>
#include <string>

#include "inspect/settings.h"
#include "tools/capture/frame_capture.h"
#include "tools/common/exit_status.h"

namespace inspect {

constexpr int kDefaultShotSide = 512;
constexpr int kMaxShotSide = capture::kMaxPictureSide;

struct ShotRequest {
    std::string path;
    int width = kDefaultShotSide;
    int height = kDefaultShotSide;
};

struct LineResult {
    enum Kind { done, shot_asked, quit, bad } kind = done;
    std::string reason;  // for bad lines
    ShotRequest shot;    // for shot lines: what the caller is to render
};

// Parses one line and applies it to `m` and `s`; a shot line is only parsed,
// its rendering is the caller's.
LineResult run_line(const std::string& line, ModelInstance& m, Settings& s);

// Renders and writes one shot; false with a reason when it cannot.
using ShotWriter = std::function<bool(const ShotRequest&, std::string& error)>;


// Runs the script `text` (read from `file`, the name used in messages) line
// by line until its end or a quit line. A bad line, or a shot that cannot be
// written, prints "penwick-inspect: FILE:N: REASON" to `err` and stops.
// Returns the exit status: tools::kExitDone, kExitBadOption (a bad line) or
// kExitNoOutput (a shot that could not be rendered or written).
int run_script(const std::string& file, const std::string& text, ModelInstance& m, Settings& s,
               const ShotWriter& write_shot, std::FILE* err);

}  // namespace inspect
