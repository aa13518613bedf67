// Files written whole or not at all, for every program that writes one.
//
// The bytes go to a temporary file beside the target (same folder, so the
// same file system); once they are all written, flushed and synced, the
// temporary file takes the target's permissions and is renamed over it. A
// failure at any step (no space, the file size limit, permission, an I/O
// error) removes the temporary file and leaves the target as it was, byte
// for byte; so does a signal that ends the program (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT), through a handler installed with the first output file, unless the
// program already handles or ignores that signal. While an output file is
// open, SIGXFSZ no longer ends the program: the write fails with EFBIG and is
// reported like any other.
//
// A target that exists and is not a regular file or a folder (a device such
// as /dev/stdout or /dev/null, a named pipe) holds no file to keep: it is
// written in place. A symbolic link is followed, and the file it names is
// replaced.
//
// Messages: "cannot write PATH: <why>" when the output cannot be started,
// "cannot finish writing PATH: <why>" when writing, syncing or renaming fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <sys/types.h>

namespace tools {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    // Removes the temporary file of an output that was not committed.
    ~OutputFile();

    // Starts writing `path`; false with the reason in `error` when it cannot.
    bool open(const std::string& path, std::string& error);
    // Appends bytes; a failure is remembered and reported by finish(). The
    // bytes are buffered here, not in stdio, so that a child made by fork()
    // has none of them to flush when it exits.
    void write(const void* bytes, std::size_t size);
    // Flushes, syncs and closes the file; the target is not touched yet.
    bool finish(std::string& error);
    // Renames the finished file over its target.
    bool commit(std::string& error);
    // Drops the output: the temporary file is removed, the target kept.
    void discard();

    const std::string& path() const { return target_; }

private:
    bool fail(const char* what, int error_number, std::string& error);
    void write_through(const std::uint8_t* bytes, std::size_t size);
    void close_descriptor();

    std::string path_;    // as the caller named it, for messages
    std::string target_;  // the file replaced: path_ with a symbolic link followed
    std::string temp_;    // empty when written in place
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;  // bytes not yet handed to write()
    int slot_ = -1;       // its entry in the table the signal handler cleans up
    int write_errno_ = 0; // the first failed write's error
    bool keep_owner_ = false;
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool finished_ = false;
};

// Writes `bytes` to `path` whole or not at all.
bool write_file_whole(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// Commits finished outputs one after another, so that none of their targets is
// replaced unless every one of them was written completely. On failure the
// outputs not yet renamed are discarded.
bool commit_all(std::span<OutputFile> files, std::string& error);

}  // namespace tools
