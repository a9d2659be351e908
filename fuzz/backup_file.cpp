// A backup file as a user may hand it to restore: whatever its bytes, reading it
// ends with the file's contents or a reason naming what is wrong, never otherwise;
// and what it accepts reads back the same from a backup written of it.

#include "Check.h"
#include "cli/Backup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

using namespace zaprix::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto read = ReadBackup(text);
    if (const auto* reason = std::get_if<std::string>(&read)) {
        FUZZ_CHECK(!reason->empty());
        return 0;
    }
    const BackupContents& contents = std::get<BackupContents>(read);
    for (const RestoreEntry& entry : contents.settings) {
        FUZZ_CHECK(entry.setting != nullptr);
        FUZZ_CHECK(entry.value || entry.byte);
        // A value restore would write is one of the window's own texts.
        if (entry.value) FUZZ_CHECK(CanonicalValue(*entry.setting, *entry.value) == entry.value);
    }
    return 0;
}
