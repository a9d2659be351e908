/*
 * Builds the strings the commands print: padded hex and octal numbers, lower-cased words and text
 * fit for a terminal. The numbers go through small stack buffers, with snprintf held to each
 * buffer's size. Printable walks its input once, asks SequenceLength what starts at a byte above
 * ASCII, and has Escaped write the bytes that must show as codes. Nothing is kept between calls.
 */
#include "cli/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zaprix::cli {

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string Mode(std::uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is defined only for EOF and values an unsigned char can hold, so a char that may be
    // negative has to come in as unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

namespace {

std::string Escaped(unsigned value, const char* format) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the UTF-8 sequence that starts at `at`, 0 when it is not one.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
    const unsigned lead = byte(at);
    // Leads 0x80 to 0xC1 get 0. A lead of 0xF5 or above lands on 3 here and is turned away by the
    // next line.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    for (std::size_t n = 1; n < length; ++n) {
        if ((byte(at + n) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms and surrogates are no UTF-8 either.
    if (lead == 0xE0 && byte(at + 1) < 0xA0) return 0;
    if (lead == 0xED && byte(at + 1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(at + 1) < 0x90) return 0;
    if (lead == 0xF4 && byte(at + 1) >= 0x90) return 0;
    return length;
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c == '\n') shown += "\\n";
            else if (c == '\r') shown += "\\r";
            else if ((c < 0x20 && c != '\t') || c == 0x7F) shown += Escaped(c, "\\x%02x");
            else shown += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            shown += Escaped(c, "\\x%02x");
            // Steps over one byte only, so the bytes E2 41 show as \xe2 and then A: the 41 is
            // looked at afresh.
            ++at;
            continue;
        }
        // U+0080 to U+009F: the 8-bit controls, which some terminals obey (CSI is U+009B).
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            shown += Escaped(static_cast<unsigned char>(text[at + 1]), "\\u%04x");
        } else {
            shown.append(text.substr(at, length));
        }
        at += length;
    }
    return shown;
}

}  // namespace zaprix::cli
