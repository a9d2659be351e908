#pragma once
// The backup file: JSON with a format version, the board it came from, the time, and
// each setting as the board's byte and as the window's text. A file is read whole and
// checked whole before anything of it reaches a board.

#include "app/BoardSession.h"
#include "app/Settings.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zaprix::cli {

using app::AcceptedList;
using app::AcceptedValues;
using app::AllSettings;
using app::ByteText;
using app::CanonicalValue;
using app::FindSetting;
using app::GateRefusal;
using app::Setting;
using app::SettingKind;
using app::StoredByte;
using app::ValueByte;

inline constexpr const char* BackupFormatName = "zaprix-settings";
inline constexpr int BackupFormatVersion = 1;

// The document for a board's loaded state, serial as shown to the user.
[[nodiscard]] std::string BackupText(const app::BoardState& state, const std::string& serial,
                                     std::chrono::system_clock::time_point time);

struct RestoreEntry {
    const Setting* setting = nullptr;
    std::optional<std::string> value;  // the window's text; nothing: the board's byte had no entry
    std::optional<std::uint8_t> byte;
};

struct BackupContents {
    std::string serial;
    std::optional<std::string> product;
    std::string firmware;  // as the window labels it
    std::optional<std::uint16_t> versionNumber;
    std::vector<RestoreEntry> settings;  // in the order of AllSettings
};

// The file's contents, or why they cannot be restored, naming the offending key.
[[nodiscard]] std::variant<BackupContents, std::string> ReadBackup(const std::string& text);

}  // namespace zaprix::cli
