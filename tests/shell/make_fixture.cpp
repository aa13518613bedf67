// Writes the shell tests' models into a directory: figure.mdl (valid) and
// truncated.mdl (stops inside its header).
#include <cstdio>
#include <string>

#include "tests/support/figure_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    model_writer::write(shellfix::figure_model(), dir + "/figure.mdl");
    shellfix::write_truncated_model(dir + "/truncated.mdl");
    return 0;
}
