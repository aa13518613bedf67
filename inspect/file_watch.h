// Noticing that a model's files changed on disk, by polling their
// modification times and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inspect {

struct FileStamp {
    bool exists = false;
    std::int64_t mtime_ns = 0;
    std::int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// Every file a model at `path` may read: the main file, its texture
// companion and the 31 group companions. Watching the ones that do not exist
// too means a companion that appears (or goes) is noticed as well.
std::vector<std::string> model_file_names(const std::string& path);

FileStamp stamp_file(const std::string& path);

struct FileWatch {
    std::vector<std::string> files;
    std::vector<FileStamp> loaded;  // as they were when the model was last (re)loaded
    std::vector<FileStamp> seen;    // at the last poll

    // Watches the files of the model at `path`, taking them as loaded now.
    void start(const std::string& path);
    // Called about twice a second. True when the files differ from the
    // loaded ones and have not changed since the previous poll: a file that
    // is still being written is left until it holds still.
    bool poll();
    // The files as seen at the last poll are the loaded ones now.
    void mark_loaded() { loaded = seen; }
};

}  // namespace inspect
