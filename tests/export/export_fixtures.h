// The models the export tests convert, written by the model writer.
#pragma once

#include <string>

#include "tools/model_writer/model_writer.h"

namespace exportfix {

model_writer::Model rig_model();    // every feature an export carries; 6 bodies
model_writer::Model plain_model();  // textures in the main file
model_writer::Model bare_model();   // a skeleton with nothing to draw

// Writes rig.mdl, plain.mdl and bare.mdl (with their companions) into `dir`.
void write_all(const std::string& dir);

}  // namespace exportfix
