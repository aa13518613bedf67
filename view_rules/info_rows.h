// The rows of the viewer's information window, formatted without a window,
// so that any program can show the same text.
#pragma once

#include <cstddef>

#include "pose/model_instance.h"

constexpr int kInfoRowCount = 5;
constexpr std::size_t kInfoTextSize = 256;

// Formats row `row` (0 sequence name, 1 length, 2 body, 3 body total,
// 4 sequence total) into `text`, truncating rather than overrunning.
void format_info_row(int row, const ModelInstance& m, char (&text)[kInfoTextSize]);
