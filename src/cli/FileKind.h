#pragma once
// What stands at a path, in the words backup and restore use to refuse it.

#include <filesystem>
#include <string>

namespace zaprix::cli {

// "a folder", "a named pipe (FIFO)", "a character device" ...
[[nodiscard]] std::string KindOf(std::filesystem::file_type type);

// Whether a regular file is one on a disk. Windows names devices (NUL, CON, COM1) in
// every folder and its file system calls them regular; only an open handle tells a
// disk file from a device or a pipe. Elsewhere the file system's word holds.
[[nodiscard]] bool IsDiskFile(const std::filesystem::path& file);

}  // namespace zaprix::cli
