#pragma once
// A backup file as restore reads it: only a regular file, looked at before anything
// could block (the open of a FIFO waits for a writer, a device may never end), and
// no larger than any backup can be.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zaprix::cli {

// A backup of every setting is under 8 KiB; anything past this is no backup.
inline constexpr std::uintmax_t MaxBackupBytes = 1024 * 1024;

struct InputText {
    std::string text;
    std::string refusal;  // why the file is not read; empty when it was
};

[[nodiscard]] InputText ReadBackupFile(const std::filesystem::path& file);

}  // namespace zaprix::cli
