/*
 * Round-trips a model through a file: open() calls write(), then loads the path it returned.
 */
#include "tests/inspect/inspect_fixture.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace inspectfix {

std::string write(const std::string& name, const model_writer::Model& model) {
    const std::string path = testfs::temp_path(name + ".mdl");
    model_writer::write(model, path);
    return path;
}

inspect::Inspector open(const std::string& name, const model_writer::Model& model) {
    inspect::Inspector in;
    const mdl::LoadError err = inspect::open_model(in, write(name, model), nullptr);
    // EXPECT, not ASSERT: a failed load is recorded and `in` is still returned.
    EXPECT_FALSE(err) << err.message();
    return in;
}

}  // namespace inspectfix
