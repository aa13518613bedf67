/*
 * Gives tests a private directory to write in and a way to list what a folder holds.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testfs {

std::string temp_path(const std::string& name) {
    // Made on the first call and kept for the process; if making it throws, the next call tries
    // again. mkdtemp fills in the X's in place.
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/penwick-test-XXXXXX";
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        return templ;
    }();
    return dir + "/" + name;
}

std::vector<std::string> folder_entries(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testfs
