#pragma once
// What stands at a path, in the words backup and restore use to refuse it.

#include <filesystem>
#include <string>

namespace zaprix::cli {

// A path as the command line was given it, in UTF-8, and back. On Windows the system
// names files in UTF-16 and a narrow string would pass through the ANSI code page,
// which cannot hold most names (and throws on them); elsewhere a path is its bytes.
[[nodiscard]] std::filesystem::path PathOf(const std::string& utf8);
[[nodiscard]] std::string PathText(const std::filesystem::path& path);

// "a folder", "a named pipe (FIFO)", "a character device" ...
[[nodiscard]] std::string KindOf(std::filesystem::file_type type);

// What a Windows device name stands for ("a character device" for NUL, CON, COM1, "a
// named pipe"), which Windows names in every folder while its file system says no file
// is there or a regular one; only an open handle tells a disk file from them. Empty
// for a file on a disk, for nothing there, and elsewhere than on Windows, where the
// file system's word holds.
[[nodiscard]] std::string DeviceKind(const std::filesystem::path& file);

}  // namespace zaprix::cli
