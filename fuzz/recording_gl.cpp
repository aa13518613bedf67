/*
 * Defines the GL and GLU entry points as functions that draw nothing: they fold their arguments
 * into a running checksum and check the order of calls against a small state kept in file-level
 * variables. The first broken rule is stored as text and later calls carry on as usual. take_fault
 * adds the checks that only make sense once the calls are over, hands the text out and readies the
 * state for the next round, while the checksum runs on.
 */
#include "fuzz/recording_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

namespace {

std::uint64_t sum = 0;
std::string fault;

bool in_begin = false;
GLenum matrix_mode = GL_MODELVIEW;
// Depths count the matrix in use, so an untouched stack stands at 1, not 0.
int modelview_depth = 1;
int projection_depth = 1;

// Multiplying after each xor makes the result depend on order as well as on values; the product
// wraps modulo 2^64.
void fold(std::uint64_t v) { sum = (sum ^ v) * 0x100000001B3ull; }
void fold_f(double v) {
    std::uint64_t bits;
    // Takes the exact bit pattern, so 0.0 and -0.0 fold differently; floats widen to double
    // without loss.
    std::memcpy(&bits, &v, sizeof bits);
    fold(bits);
}

// Keeps the first fault only, since later ones are often just its consequences.
void note(const char* what) {
    if (fault.empty()) fault = what;
}

// Everything but vertex attributes is illegal between glBegin and glEnd.
void outside_begin(const char* call) {
    if (in_begin) note((std::string(call) + " between glBegin and glEnd").c_str());
}

// Returns a reference so that push and pop change the counter of the stack glMatrixMode last
// selected.
int& depth() { return matrix_mode == GL_PROJECTION ? projection_depth : modelview_depth; }

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. The test
// n >= 1 comes first because 0 would pass the bit test.
bool power_of_two_side(GLsizei n) { return n >= 1 && n <= 256 && (n & (n - 1)) == 0; }

}  // namespace

namespace recording_gl {

std::uint64_t checksum() { return sum; }

std::string take_fault() {
    // These end-of-run checks go through note, so they never replace a fault recorded during the
    // calls.
    if (in_begin) note("glBegin without glEnd");
    if (modelview_depth != 1) note("model-view pushes and pops do not balance");
    if (projection_depth != 1) note("projection pushes and pops do not balance");
    std::string f = fault;
    fault.clear();
    // Put back to idle, or one unbalanced run would be reported again in the next.
    in_begin = false;
    modelview_depth = projection_depth = 1;
    return f;
}

}  // namespace recording_gl

extern "C" {

void glBindTexture(GLenum target, GLuint texture) {
    outside_begin("glBindTexture");
    fold(target);
    fold(texture);
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels) {
    outside_begin("glTexImage2D");
    fold(target);
    // A negative value sign-extends, so -1 folds as 2^64 - 1.
    fold(std::uint64_t(level));
    fold(std::uint64_t(internal_format));
    fold(border);
    if (!power_of_two_side(width) || !power_of_two_side(height)) note("glTexImage2D of a size GL 1.1 refuses");
    if (format != GL_RGBA || type != GL_UNSIGNED_BYTE) note("glTexImage2D of an unexpected pixel format");
    // Read the whole image, as GL would.
    const auto* p = static_cast<const std::uint8_t*>(pixels);
    // Negative sides count as 0, so they give no huge length. Four bytes a texel: 64 by 32 reads
    // 8192 bytes. A size noted as a fault above is still read in full.
    const std::size_t bytes = std::size_t(width > 0 ? width : 0) * std::size_t(height > 0 ? height : 0) * 4;
    std::uint64_t local = 0;
    for (std::size_t i = 0; i < bytes; ++i) local = local * 31 + p[i];
    // Folding the result makes the reads count; a loop whose value went unused could be optimised
    // away.
    fold(local);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    outside_begin("glTexEnvf");
    fold(target);
    fold(pname);
    fold_f(param);
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    outside_begin("glTexParameterf");
    fold(target);
    fold(pname);
    fold_f(param);
}

void glBegin(GLenum mode) {
    outside_begin("glBegin");
    if (mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN && mode != GL_LINE_LOOP) note("glBegin of a bad mode");
    // Set even after a fault, so the matching glEnd is not reported as well.
    in_begin = true;
    fold(mode);
}

void glEnd() {
    if (!in_begin) note("glEnd without glBegin");
    in_begin = false;
    // glEnd has no arguments, so a constant marks where a primitive ends in the checksum.
    fold(0xE7D);
}

// Like the colour calls, legal both inside and outside glBegin and glEnd, hence no check.
void glTexCoord2f(GLfloat s, GLfloat t) {
    fold_f(s);
    fold_f(t);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    fold_f(r);
    fold_f(g);
    fold_f(b);
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    fold_f(r);
    fold_f(g);
    fold_f(b);
    fold_f(a);
}

void glVertex2f(GLfloat x, GLfloat y) {
    if (!in_begin) note("glVertex2f outside glBegin and glEnd");
    fold_f(x);
    fold_f(y);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!in_begin) note("glVertex3f outside glBegin and glEnd");
    fold_f(x);
    fold_f(y);
    fold_f(z);
}

void glMatrixMode(GLenum mode) {
    outside_begin("glMatrixMode");
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) note("glMatrixMode of an unexpected stack");
    matrix_mode = mode;
    fold(mode);
}

// From the starting depth of 1, the model-view stack takes 31 pushes and the projection stack one;
// the next is noted.
void glPushMatrix() {
    outside_begin("glPushMatrix");
    // The smallest depths GL 1.1 guarantees: 32 and 2.
    if (++depth() > (matrix_mode == GL_PROJECTION ? 2 : 32)) note("matrix stack overflow");
}

void glPopMatrix() {
    outside_begin("glPopMatrix");
    // Popping the starting matrix takes the depth to 0. A later push restores the count, but the
    // fault stays noted.
    if (--depth() < 1) note("matrix stack underflow");
}

// With no arguments there is nothing to fold; only its place in the call order is checked.
void glLoadIdentity() { outside_begin("glLoadIdentity"); }

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    outside_begin("glTranslatef");
    fold_f(x);
    fold_f(y);
    fold_f(z);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    outside_begin("glRotatef");
    fold_f(angle);
    fold_f(x);
    fold_f(y);
    fold_f(z);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    outside_begin("glScalef");
    fold_f(x);
    fold_f(y);
    fold_f(z);
}

void glCullFace(GLenum mode) {
    outside_begin("glCullFace");
    fold(mode);
}

void glClear(GLbitfield mask) {
    outside_begin("glClear");
    fold(mask);
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    outside_begin("glClearColor");
    fold_f(r);
    fold_f(g);
    fold_f(b);
    fold_f(a);
}

void glEnable(GLenum cap) {
    outside_begin("glEnable");
    fold(cap);
}

void glDisable(GLenum cap) {
    outside_begin("glDisable");
    fold(cap);
}

void glDepthFunc(GLenum func) {
    outside_begin("glDepthFunc");
    fold(func);
}

void glDepthMask(GLboolean flag) {
    outside_begin("glDepthMask");
    fold(flag);
}

void glDepthRange(GLclampd near_value, GLclampd far_value) {
    outside_begin("glDepthRange");
    fold_f(near_value);
    fold_f(far_value);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    outside_begin("glViewport");
    fold(std::uint64_t(x));
    fold(std::uint64_t(y));
    fold(std::uint64_t(width));
    fold(std::uint64_t(height));
}

void glRasterPos2f(GLfloat x, GLfloat y) {
    outside_begin("glRasterPos2f");
    fold_f(x);
    fold_f(y);
}

void glFinish() { outside_begin("glFinish"); }
void glFlush() { outside_begin("glFlush"); }

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far) {
    outside_begin("gluPerspective");
    fold_f(fovy);
    fold_f(aspect);
    fold_f(z_near);
    fold_f(z_far);
}

}  // extern "C"
