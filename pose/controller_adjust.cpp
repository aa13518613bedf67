// Controller adjustments: each controller's byte setting mapped back into its
// range, in model units for translations and radians for rotations.
#include "pose/model_instance.h"

void ModelInstance::compute_adjust() {
    const mdl::ModelHeader h = main_header();
    int count = h.controller_count();
    if (count > mdl::kMaxControllers) count = mdl::kMaxControllers;  // adjust holds four
    const std::uint8_t* records = header.data() + h.controller_offset();
    for (int j = 0; j < count; ++j) {
        const mdl::ControllerRecord c{records + std::size_t(j) * mdl::ControllerRecord::kSize};
        const std::int32_t channel = c.channel();
        const std::int32_t type = c.type();
        const double start = c.start();
        const double end = c.end();
        double value;
        if (channel <= 3) {
            if (type & mdl::CTL_WRAP) {
                // 256 steps to the full turn, so 255 stops one step short of
                // it whatever the record's end says.
                value = start + controller_setting[channel] * 1.40625;
            } else {
                double v = controller_setting[channel] / 255.0;
                if (v < 0.0) v = 0.0;
                if (v > 1.0) v = 1.0;
                value = (1.0 - v) * start + v * end;
            }
        } else {
            double v = aux_setting / 64.0;
            if (v > 1.0) v = 1.0;  // the setting byte can hold more than its 64 steps
            value = (1.0 - v) * start + v * end;
        }
        switch (type & mdl::CTL_TYPE_MASK) {
        case mdl::CTL_MOVE_X:
        case mdl::CTL_MOVE_Y:
        case mdl::CTL_MOVE_Z:
            adjust[j] = float(value);
            break;
        case mdl::CTL_TURN_X:
        case mdl::CTL_TURN_Y:
        case mdl::CTL_TURN_Z:
            adjust[j] = float(value * 0.017453292519943295);
            break;
        default:
            break;  // no single axis: the adjustment keeps whatever it held
        }
    }
}
