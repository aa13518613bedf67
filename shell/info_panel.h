// The rows of the information window, formatted without a window.
#pragma once

#include <cstddef>

#include "pose/model_instance.h"

constexpr int kInfoRowCount = 5;
constexpr std::size_t kInfoTextSize = 256;

// Height of row `row` in the window's -1..1 coordinates; the rows run upwards
// from the sequence name at the bottom to the totals at the top.
float info_row_y(int row);

// Formats row `row` (0 sequence name, 1 length, 2 body, 3 body total,
// 4 sequence total) into `text`, truncating rather than overrunning.
void format_info_row(int row, const ModelInstance& m, char (&text)[kInfoTextSize]);
