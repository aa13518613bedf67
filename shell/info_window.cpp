// The information sub-window: a grey panel with the current sequence, its
// length, the body and the totals, redrawn continuously like the main window.
#include <GL/freeglut.h>

#include <cstdio>

#include "shell/info_panel.h"
#include "shell/viewer.h"

namespace {

// Rows sit 0.3 apart; the highest, at 0.3, stays under the separator at 0.55 and the title at
// 0.64.
constexpr float kRowY[kInfoRowCount] = {-0.9f, -0.6f, -0.3f, 0.0f, 0.3f};
constexpr float kTextX = -0.95f;

}  // namespace

// The table is indexed unchecked, so `row` must lie in 0 to kInfoRowCount - 1.
float info_row_y(int row) { return kRowY[row]; }

void format_info_row(int row, const ModelInstance& m, char (&text)[kInfoTextSize]) {
    switch (row) {
    case 0: {
        const std::string_view name = m.sequence_name();  // at most 32 bytes
        // A string_view need not end in a NUL, so the precision tells snprintf where the name
        // stops.
        std::snprintf(text, sizeof text, "Current Sequencename: %.*s", int(name.size()), name.data());
        break;
    }
    case 1: std::snprintf(text, sizeof text, "Length of Sequence (milliseconds): %d", m.sequence_length_ms()); break;
    case 2: std::snprintf(text, sizeof text, "Current Body: %d", m.body()); break;
    case 3: std::snprintf(text, sizeof text, "Total amount of different bodies: %d", m.body_total()); break;
    case 4: std::snprintf(text, sizeof text, "Total amount of different sequences: %d", m.sequence_total()); break;
    default: text[0] = '\0'; break;
    }
}

void draw_text(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        // Each call moves the raster position on by the character's width, so the text advances by
        // itself. The cast keeps bytes above 127 from turning into negative character codes.
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, static_cast<unsigned char>(*c));
    }
}

void display_info() {
    glutSetWindow(viewer.info_window);
    glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // No matrix is set for this window, so these coordinates are GL's default -1 to 1 range.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_LOOP);  // the frame
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(-1.0f, 0.99f);
    glVertex2f(0.99f, 0.99f);
    glVertex2f(0.99f, -1.0f);
    glEnd();
    glBegin(GL_LINE_LOOP);  // the separator below the credit line
    glVertex2f(-1.0f, 0.55f);
    glVertex2f(0.99f, 0.55f);
    glEnd();

    glColor3f(1.0f, 1.0f, 1.0f);
    char info_text[kInfoTextSize];
    for (int row = 0; row < kInfoRowCount; ++row) {
        format_info_row(row, viewer.model, info_text);
        glRasterPos2f(kTextX, kRowY[row]);
        draw_text(info_text);
    }

    // glRasterPos2f captures the current colour for the bitmaps that follow, so yellow must be set
    // before it or the title would come out white.
    glColor3f(1.0f, 1.0f, 0.0f);
    glRasterPos2f(kTextX, 0.64f);
    draw_text("Penwick - skeletal model viewer");

    glutSwapBuffers();
    request_redraw();
}
