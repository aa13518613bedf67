/*
 * The first call makes the directory, mkdtemp replacing the X's in place; the static keeps that
 * path for later calls.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace testfs {

std::string temp_path(const std::string& name) {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string templ = std::string(base && *base ? base : "/tmp") + "/penwick-test-XXXXXX";
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        return templ;
    }();
    return dir + "/" + name;
}

}  // namespace testfs
