/*
 * Turns a row number into one line of text about the model, reading its values afresh on each
 * call.
 */
#include "view_rules/info_rows.h"

#include <cstdio>
#include <string_view>

void format_info_row(int row, const ModelInstance& m, char (&text)[kInfoTextSize]) {
    switch (row) {
    case 0: {
        const std::string_view name = m.sequence_name();  // at most 32 bytes
        // The precision bounds the read, since a string_view need not end in a null byte.
        std::snprintf(text, sizeof text, "Current Sequencename: %.*s", int(name.size()), name.data());
        break;
    }
    case 1: std::snprintf(text, sizeof text, "Length of Sequence (milliseconds): %d", m.sequence_length_ms()); break;
    case 2: std::snprintf(text, sizeof text, "Current Body: %d", m.body()); break;
    case 3: std::snprintf(text, sizeof text, "Total amount of different bodies: %d", m.body_total()); break;
    case 4: std::snprintf(text, sizeof text, "Total amount of different sequences: %d", m.sequence_total()); break;
    // Any other row gives an empty string.
    default: text[0] = '\0'; break;
    }
}
