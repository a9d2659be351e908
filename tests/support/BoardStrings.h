#pragma once
// Strings a board may carry in its descriptors (serial, manufacturer, product), for
// every backend's suite: the code units the board holds, the text the program lists
// and shows (UTF-8, whole), and what Linux's sysfs makes of them (the kernel's own
// conversion leaves a lone surrogate out where ours shows U+FFFD).

#include <string>
#include <vector>

namespace zaprix::test {

struct BoardString {
    const char* name;
    std::u16string units;
    std::string text;
    std::string kernelUtf8;
};

// 126 code units, the most a string descriptor holds: "ZX-" and digits.
inline std::u16string LongestUnits() {
    std::u16string units = u"ZX-";
    while (units.size() < 126) units.push_back(static_cast<char16_t>(u'0' + units.size() % 10));
    return units;
}
inline std::string Narrow(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

inline const std::vector<BoardString>& BoardStrings() {
    static const std::vector<BoardString> strings = [] {
        const std::u16string sixty = u"ZX-" + std::u16string(57, u'6');
        const std::string replacement = "\xEF\xBF\xBD";
        std::string euros;
        for (int i = 0; i < 126; ++i) euros += "\u20AC";
        return std::vector<BoardString>{
            {"Ascii", u"ZX-0001", "ZX-0001", "ZX-0001"},
            {"SixtyCharacters", sixty, Narrow(sixty), Narrow(sixty)},
            {"LongestThereIs", LongestUnits(), Narrow(LongestUnits()), Narrow(LongestUnits())},
            {"Euro", u"ZX-\u20AC-1", "ZX-\u20AC-1", "ZX-\u20AC-1"},
            // Its low byte is zero, which used to end the text.
            {"LowByteZero", u"ZX-\u0100-2", "ZX-\u0100-2", "ZX-\u0100-2"},
            {"OutsideTheBasicPlane", u"ZX-\U0001F3AE", "ZX-\U0001F3AE", "ZX-\U0001F3AE"},
            {"LoneHighSurrogate", u"ZX-\xD800-3", "ZX-" + replacement + "-3", "ZX--3"},
            {"LoneLowSurrogateAtTheEnd", u"ZX-4\xDC00", "ZX-4" + replacement, "ZX-4"},
            {"EmbeddedNul", std::u16string(u"ZX\0-5", 5), "ZX", "ZX"},
            // Long and beyond Latin-1 at once: 126 code units, 378 bytes of UTF-8.
            {"LongestEuros", std::u16string(126, u'\u20AC'), euros, euros},
        };
    }();
    return strings;
}

}  // namespace zaprix::test
