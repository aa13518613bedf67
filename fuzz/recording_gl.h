// A stand-in for the OpenGL 1.1 and GLU entry points that the core and the
// frame code call, linked instead of libGL in the fuzz build. Every argument
// is folded into a checksum and every byte an image pointer hands over is
// read, so a draw or an upload that hands GL a bad pointer or a bad size is
// caught by the address sanitizer in the fuzz target. It also keeps the
// little state that tells whether the calls were made in a legal order:
// nothing but vertex attributes between glBegin and glEnd, balanced matrix
// pushes and pops, and power-of-two images of at most 256 texels a side.
#pragma once

#include <cstdint>
#include <string>

namespace recording_gl {

// Sum of everything GL was handed since the start of the process.
std::uint64_t checksum();

// Empty when the calls so far left GL in a legal, idle state (outside
// glBegin/glEnd, both matrix stacks at their starting depth) and no call was
// illegal; otherwise what went wrong first. Clears the record of faults.
std::string take_fault();

}  // namespace recording_gl
