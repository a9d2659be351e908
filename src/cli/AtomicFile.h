#pragma once
// A file written whole or not at all: the text goes to a temporary file in the same
// folder (so the rename stays on one file system), created exclusively under a name
// no other program can guess, flushed to the disk and then renamed over the target.
// An interruption at any point leaves the target as it was; at worst a stray
// temporary file beside it.
//
// Only a regular file, or a name where nothing stands yet, is ever replaced. A
// symbolic link is followed to the file it finally names, which is replaced and the
// link kept, as cp writes through one; a link that names nothing is refused, as cp
// refuses it. The replaced file keeps its mode (and, where the system lets us, its
// owner).

#include <filesystem>
#include <functional>
#include <string>

namespace zaprix::cli {

struct FileTarget {
    std::filesystem::path file;  // where the text lands: the target, or the file its links name
    bool exists = false;
    std::string refusal;  // why nothing may be written there; empty when it may
};

// Looks at the target before anything else is done. An existing file is refused
// unless replace.
[[nodiscard]] FileTarget ResolveTarget(const std::filesystem::path& target, bool replace);

// Empty on success, else what went wrong. `beforeRename` runs between the temporary
// file being complete and its rename (an interruption lands there in the tests).
[[nodiscard]] std::string WriteAtomically(const std::filesystem::path& target, const std::string& text, bool replace,
                                          const std::function<void(const std::filesystem::path&)>& beforeRename);

}  // namespace zaprix::cli
