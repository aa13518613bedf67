// Writes the fuzz target's seeds: every model of the test catalogue (the
// sample among them) as one input each, named after its entry.
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/support/model_catalogue.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    for (const catalogue::Entry& e : catalogue::models()) {
        const std::vector<std::uint8_t> input = fuzz_input::join(e.files);
        const std::string path = std::string(argv[1]) + "/" + e.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        if (!out) {
            std::fprintf(stderr, "write_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
