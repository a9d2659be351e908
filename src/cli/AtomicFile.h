#pragma once
// A file written whole or not at all: the text goes to a temporary file in the same
// folder (so the rename stays on one file system), which is flushed to the disk and
// then renamed over the target. An interruption at any point leaves the target as it
// was; at worst a stray temporary file beside it.

#include <filesystem>
#include <functional>
#include <string>

namespace zaprix::cli {

// Empty on success, else what went wrong. An existing target is kept unless replace.
[[nodiscard]] std::string WriteAtomically(const std::filesystem::path& target, const std::string& text, bool replace,
                                          const std::function<void(const std::filesystem::path&)>& beforeRename);

}  // namespace zaprix::cli
