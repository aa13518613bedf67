// The exit statuses every companion program ends with, so that a script
// driving any of them reads one table.
#pragma once

namespace tools {

constexpr int kExitDone = 0;
// The loader refused the model; its own message was printed, as the viewer does.
constexpr int kExitBadFile = 1;
// A bad command-line option or argument, or a bad line of an inspector script.
constexpr int kExitBadOption = 2;
// An output could not be made: the file could not be written, or no GL
// context could be had to render it.
constexpr int kExitNoOutput = 3;

}  // namespace tools
