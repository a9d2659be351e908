/*
 * Turns a board's loaded settings into JSON text and reads such text back into checked contents.
 * BackupText walks the catalogue and records what the board sent; ReadBackup parses, checks the
 * document from the outside in, and collects the settings in catalogue order. The helpers report a
 * bad file by throwing BadFile, which ReadBackup catches and returns as the message, so a caller
 * gets either complete contents or one reason. The catalogue's own functions decode the values in
 * both directions, which keeps a written backup readable.
 */
#include "cli/Backup.h"

#include "cli/Board.h"
#include "protocol/Version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

namespace zaprix::cli {

namespace {

using nlohmann::json;

// UTC in whole seconds, as "2000-01-31T08:05:09Z": 20 characters, which fit the buffer. The two
// platform calls take their arguments in opposite order.
std::string IsoTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An absent text is written as null, so the key stays in the file.
json OptionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Thrown by the checks below; what() names the key.
struct BadFile {
    std::string message;
};

// Does not return, so the helpers can use a value right after its check.
[[noreturn]] void Bad(const std::string& key, const std::string& why) { throw BadFile{key + ": " + why}; }

// Turns a misspelt key into an error instead of a silent omission. The caller must have checked
// that the value is an object; an empty where stands for the top level.
void OnlyKeys(const json& object, const std::string& where, const std::set<std::string>& allowed) {
    for (const auto& [key, value] : object.items()) {
        (void)value;
        if (allowed.count(key) == 0) Bad(where.empty() ? key : where + "." + key, "unknown key");
    }
}

// The reference points into the document and is good only as long as the document lives.
const json& Member(const json& object, const std::string& where, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) Bad(where.empty() ? key : where + "." + key, "missing");
    return *it;
}

std::string Text(const json& value, const std::string& key) {
    if (!value.is_string()) Bad(key, "must be a string");
    return value.get<std::string>();
}

// Null passes as "no value"; a key that is absent is for the caller to deal with.
std::optional<std::string> TextOrNull(const json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    return Text(value, key);
}

// The library's message without its own label ("[json.exception.parse_error.101]
// parse error at line 1, column 1: "), which means nothing to the user.
std::string WithoutPrefix(const std::string& what) {
    std::string text = what;
    if (const auto label = text.find("] "); text.rfind("[json.exception.", 0) == 0 && label != std::string::npos)
        text = text.substr(label + 2);
    if (const auto at = text.find(": "); text.rfind("parse error", 0) == 0 && at != std::string::npos)
        text = text.substr(at + 2);
    if (const auto dash = text.find(" - "); text.rfind("syntax error", 0) == 0 && dash != std::string::npos)
        text = text.substr(dash + 3);
    return text;
}

// Where the parse stopped, as a line and a column of the file, and what was wrong.
std::string ParseErrorText(const std::string& text, const json::parse_error& e) {
    // Also guarantees that the search for the first visible character below finds one.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty, not a backup";
    std::size_t line = 1, column = 1;
    const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (std::size_t at = 0; at < end; ++at) {
        if (text[at] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (text[first] != '{') return "not a backup: the file does not begin with '{' but with other text (" + where + ")";
    // Reading past the end counts as one more byte, so a position beyond the text means that the
    // input ran out.
    if (e.byte > text.size()) return "not JSON: the file ends at " + where + ", in the middle of the JSON (cut short?)";
    return "not JSON at " + where + ": " + WithoutPrefix(e.what());
}

// Every object's keys, each once: with the same key twice the library keeps the last
// and says nothing, so a second "board" would stand in for the first unseen.
json::parser_callback_t DuplicateKeyCheck() {
    // One frame for each object or array still open: the dotted path that led to it and the keys
    // seen in it so far.
    struct Frame {
        std::string path;
        std::set<std::string> keys;
    };
    // Shared pointers, because the parser takes the callback as a std::function, which may be
    // copied; the copies must work on one stack and one pending key.
    auto frames = std::make_shared<std::vector<Frame>>();
    auto pendingKey = std::make_shared<std::string>();
    return [frames, pendingKey](int /*depth*/, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start: {
            std::string path = frames->empty() ? std::string() : frames->back().path;
            // The pending key names the value now opening: inside "settings", the key "B1B2" gives
            // "settings.B1B2". An element of a list has no key and takes the list's path.
            if (!frames->empty() && !pendingKey->empty()) path += (path.empty() ? "" : ".") + *pendingKey;
            frames->push_back({path, {}});
            // The key is used up; left in place, it would be added again to the path of something
            // nested inside.
            pendingKey->clear();
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!frames->empty()) frames->pop_back();
            break;
        case json::parse_event_t::key: {
            const std::string key = parsed.get<std::string>();
            // A key comes only inside an object, whose start has already pushed a frame.
            Frame& frame = frames->back();
            const std::string named = frame.path.empty() ? key : frame.path + "." + key;
            // insert reports false for a key already in this frame. The exception leaves the
            // parser and is caught in ReadBackup. The same key in two different objects is fine,
            // as each has its own frame.
            if (!frame.keys.insert(key).second) Bad(named, "appears twice; which one is meant is not for zaprix to guess");
            *pendingKey = key;
            break;
        }
        case json::parse_event_t::value: pendingKey->clear(); break;
        }
        // True keeps the value; false would have the parser drop it.
        return true;
    };
}

// Accepts a byte, a text or both, and fills in the text when only the byte is given. With a text
// alone, entry.byte stays unset.
RestoreEntry ReadSetting(const Setting& setting, const json& value) {
    const std::string key = "settings." + setting.name;
    if (!value.is_object()) Bad(key, "must be an object with \"byte\" and \"value\"");
    OnlyKeys(value, key, {"byte", "value"});
    RestoreEntry entry;
    // Points into the static catalogue, so it outlives the JSON document.
    entry.setting = &setting;
    const auto byte = value.find("byte");
    const auto text = value.find("value");
    if (byte == value.end() && text == value.end()) Bad(key, "needs \"byte\" or \"value\"");
    if (byte != value.end()) {
        if (!byte->is_number_integer()) Bad(key + ".byte", "must be an integer");
        // Read wide and checked before the cast, which would turn 256 into 0.
        const auto number = byte->get<long long>();
        if (number < 0 || number > 255) Bad(key + ".byte", std::to_string(number) + " is out of range 0 to 255");
        entry.byte = static_cast<std::uint8_t>(number);
    }
    if (text != value.end()) {
        const auto given = TextOrNull(*text, key + ".value");
        if (given) {
            // Stores the window's spelling, so "48ms" in the file becomes "48 ms" and can be
            // compared with ByteText below.
            entry.value = CanonicalValue(setting, *given);
            if (!entry.value)
                Bad(key + ".value", "\"" + *given + "\" is not a value; accepted: " + AcceptedList(setting));
        } else if (!entry.byte) {
            // BackupText writes null when the window has no text for the byte; without that byte,
            // null says nothing.
            Bad(key + ".value", "null needs the board's byte beside it");
        }
    } else {
        // The byte is certain to be there, since a setting with neither key was refused above. The
        // value stays empty when the byte matches no entry.
        entry.value = ByteText(setting, *entry.byte);
    }
    // A file edited by hand may change one and not the other: which one meant is
    // not for the program to guess.
    if (entry.byte && text != value.end()) {
        const auto reads = ByteText(setting, *entry.byte);
        // Two empty values count as equal, so a pulse-width byte of 0 beside null passes, while
        // the same byte beside "48 ms" is refused.
        if (reads != entry.value) {
            Bad(key, "byte " + std::to_string(*entry.byte) + " reads " +
                         (reads ? "\"" + *reads + "\"" : "as no entry") + ", not " +
                         (entry.value ? "\"" + *entry.value + "\"" : "null"));
        }
    }
    return entry;
}

}  // namespace

std::string BackupText(const app::BoardState& state, const std::string& serial,
                       std::chrono::system_clock::time_point time) {
    json settings = json::object();
    json notSent = json::array();
    // The JSON object sorts its keys, so the settings come out in alphabetical order; the not-sent
    // list keeps the order of the catalogue.
    for (const Setting& setting : AllSettings()) {
        const auto byte = StoredByte(setting, state.settings);
        // A setting the board did not send is listed by name and given no value, so it cannot be
        // mistaken for a real 0.
        if (!byte) {
            notSent.push_back(setting.name);
            continue;
        }
        const auto text = ByteText(setting, *byte);
        // The byte is kept even when no text fits it, so nothing the board sent is lost.
        settings[setting.name] = {{"byte", *byte}, {"value", text ? json(*text) : json(nullptr)}};
    }
    const auto& identity = state.identity;
    json board = {
        {"serial", serial},
        {"manufacturer", OptionalText(identity.manufacturer)},
        {"product", OptionalText(identity.product)},
        {"firmware", identity.versionKnown ? json(protocol::VersionLabel(identity.versionNumber)) : json(nullptr)},
        {"version-number", identity.versionKnown ? json(identity.versionNumber) : json(nullptr)}};
    json document = {{"format", BackupFormatName}, {"version", BackupFormatVersion},  {"time", IsoTime(time)},
                     {"board", std::move(board)},  {"settings", std::move(settings)}, {"not-sent", std::move(notSent)}};
    // Indents by two spaces. The texts must be valid UTF-8, or dump throws.
    return document.dump(2) + "\n";
}

std::variant<BackupContents, std::string> ReadBackup(const std::string& text) {
    json document;
    try {
        // Throws BadFile for a repeated key, or one of the library's exceptions. parse_error
        // derives from json::exception, so its handler must stand before the general one.
        document = json::parse(text, DuplicateKeyCheck());
    } catch (const BadFile& bad) {
        return bad.message;
    } catch (const json::parse_error& e) {
        return ParseErrorText(text, e);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for any type is refused while parsing.
        return "not JSON: " + WithoutPrefix(e.what());
    }
    try {
        if (!document.is_object()) throw BadFile{"the file must hold one JSON object"};
        OnlyKeys(document, "", {"format", "version", "time", "board", "settings", "not-sent"});
        // Settles that this is a settings file before its version is judged.
        if (Text(Member(document, "", "format"), "format") != BackupFormatName) {
            Bad("format", std::string("not a zaprix settings file (expected \"") + BackupFormatName + "\")");
        }
        const json& version = Member(document, "", "version");
        if (!version.is_number_integer()) Bad("version", "must be an integer");
        if (version.get<long long>() > BackupFormatVersion) {
            Bad("version", "format version " + std::to_string(version.get<long long>()) +
                               " comes from a newer zaprix; this one reads version " +
                               std::to_string(BackupFormatVersion));
        }
        if (version.get<long long>() < 1) Bad("version", "must be 1 or more");
        // Checked to be a string when present, but not kept.
        if (const auto time = document.find("time"); time != document.end()) (void)Text(*time, "time");

        BackupContents contents;
        const json& board = Member(document, "", "board");
        if (!board.is_object()) Bad("board", "must be an object");
        OnlyKeys(board, "board", {"serial", "manufacturer", "product", "firmware", "version-number"});
        contents.serial = Text(Member(board, "board", "serial"), "board.serial");
        if (const auto it = board.find("manufacturer"); it != board.end()) (void)TextOrNull(*it, "board.manufacturer");
        if (const auto it = board.find("product"); it != board.end())
            contents.product = TextOrNull(*it, "board.product");
        if (const auto it = board.find("firmware"); it != board.end()) {
            // A null firmware becomes an empty string.
            contents.firmware = TextOrNull(*it, "board.firmware").value_or("");
        }
        // Null is what BackupText writes for a board that did not tell its version, so it is
        // treated like an absent key.
        if (const auto it = board.find("version-number"); it != board.end() && !it->is_null()) {
            if (!it->is_number_integer()) Bad("board.version-number", "must be an integer");
            const auto number = it->get<long long>();
            // Checked before the cast, since 65536 would become 0 in 16 bits.
            if (number < 0 || number > 0xFFFF) Bad("board.version-number", "out of range 0 to 65535");
            contents.versionNumber = static_cast<std::uint16_t>(number);
        }

        const json& settings = Member(document, "", "settings");
        if (!settings.is_object()) Bad("settings", "must be an object");
        // The first pass looks for names the catalogue lacks. FindSetting ignores case, so the
        // exact name is compared as well: "b1b2" is refused here, where the exact lookup in the
        // second pass would silently skip it.
        for (const auto& [key, value] : settings.items()) {
            (void)value;
            const Setting* setting = FindSetting(key);
            if (setting == nullptr || setting->name != key) Bad("settings." + key, "unknown setting");
        }
        // The second pass follows the catalogue, so the result does not depend on the order in the
        // file. A setting missing from the file is left out of the contents.
        for (const Setting& setting : AllSettings()) {
            const auto it = settings.find(setting.name);
            if (it != settings.end()) contents.settings.push_back(ReadSetting(setting, *it));
        }
        if (const auto it = document.find("not-sent"); it != document.end()) {
            if (!it->is_array()) Bad("not-sent", "must be a list of setting names");
            // The names are checked and then dropped; here, letters in another case are accepted.
            for (const auto& name : *it) {
                if (!name.is_string() || FindSetting(name.get<std::string>()) == nullptr) {
                    Bad("not-sent", "holds " + name.dump() + ", which is no setting");
                }
            }
        }
        return contents;
    } catch (const BadFile& bad) {
        return bad.message;
    } catch (const json::exception& e) {
        // Catches what the library itself throws during the checks, so the caller gets a message
        // instead of an exception.
        return std::string("unreadable: ") + e.what();
    }
}

}  // namespace zaprix::cli
