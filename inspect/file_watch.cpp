/*
 * Change detection compares three lists of stamps in the same file order: those loaded, those of
 * the previous poll and those taken now.
 */
#include "inspect/file_watch.h"

#include <sys/stat.h>

#include "model/model_loader.h"

namespace inspect {

std::vector<std::string> model_file_names(const std::string& path) {
    std::vector<std::string> names{path, mdl::texture_file_name(path)};
    for (int g = 1; g < 32; ++g) names.push_back(mdl::group_file_name(path, g));
    return names;
}

FileStamp stamp_file(const std::string& path) {
    struct stat st {};
    // Any failure of stat gives the default stamp, so a file that appears or goes compares as
    // changed.
    if (stat(path.c_str(), &st) != 0) return {};
    return {true, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size)};
}

namespace {

std::vector<FileStamp> stamp_all(const std::vector<std::string>& files) {
    std::vector<FileStamp> out;
    out.reserve(files.size());
    for (const std::string& f : files) out.push_back(stamp_file(f));
    return out;
}

}  // namespace

void FileWatch::start(const std::string& path) {
    files = model_file_names(path);
    seen = stamp_all(files);
    loaded = seen;
}

bool FileWatch::poll() {
    std::vector<FileStamp> now = stamp_all(files);
    // Compared before seen is overwritten. If A is loaded and B appears, the first poll returns
    // false and the next, still B, returns true; it stays true until mark_loaded.
    const bool settled = now == seen;
    seen = std::move(now);
    return settled && seen != loaded;
}

}  // namespace inspect
