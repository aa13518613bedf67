// penwick-sample: writes the bundled sample model and its companion files.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/exit_status.h"
#include "tools/sample/sample_model.h"

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: penwick-sample OUT.mdl\n"
                 "Writes the sample robot to OUT.mdl, with its textures in OUTT.mdl and its\n"
                 "\"scan\" sequence in OUT01.mdl (the last four characters of the path are\n"
                 "replaced, as the viewer does when it looks for them).\n"
                 "Exit status: 0 written, 2 bad arguments, 3 a file could not be written.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before the option check below, which would otherwise turn -h and --help away as bad
    // arguments.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    // An empty argument gets past this test and is caught by the length test below.
    if (argc != 2 || argv[1][0] == '-') {
        usage(stderr);
        return tools::kExitBadOption;
    }
    std::string path = argv[1];
    // The shortest path accepted is five characters, such as a.mdl. The length covers the whole
    // path, directories included, and the extension itself is not compared.
    if (path.size() < 5) {
        std::fprintf(stderr, "penwick-sample: %s: the path needs a name before its four-character extension\n",
                     path.c_str());
        return tools::kExitBadOption;
    }
    std::string error;
    // Only write failures come back through error; a fault in build ends the process instead.
    if (!model_writer::write_files(model_writer::build(sample::sample_model()), path, error)) {
        std::fprintf(stderr, "penwick-sample: %s\n", error.c_str());
        return tools::kExitNoOutput;
    }
    return 0;
}
