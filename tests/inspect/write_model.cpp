// Writes the models the inspector's end-to-end test swaps in under a running
// inspector:
//   inspect_write_model sample|changed|damaged OUT.mdl
// sample: the bundled sample; changed: the sample without its stand (a
// change the picture shows); damaged: the sample whose sequence array lies
// far past the end of its file, which validation refuses.
#include <cstdio>
#include <string>

#include "model/model_format.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    model_writer::Model model = sample::sample_model();
    if (kind == "changed") {
        model.body_parts.erase(model.body_parts.begin());
    } else if (kind != "sample" && kind != "damaged") {
        std::fprintf(stderr, "usage: inspect_write_model sample|changed|damaged OUT.mdl\n");
        return 2;
    }
    model_writer::Files files = model_writer::build(model);
    if (kind == "damaged") model_writer::put_i32(files.main, mdl::ModelHeader::kSequenceOffset, 1 << 30);
    model_writer::write(files, argv[2]);
    return 0;
}
