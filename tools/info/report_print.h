// The two forms of penwick-info's report: lines for people (with the pose as
// "transform N" lines of twelve numbers, row by row, for scripts) and JSON.
#pragma once

#include <cstdio>

#include "tools/info/model_report.h"

namespace info {

void print_text(std::FILE* out, const ModelReport& r, const PoseReport* pose);
void print_json(std::FILE* out, const ModelReport& r, const PoseReport* pose);

}  // namespace info
