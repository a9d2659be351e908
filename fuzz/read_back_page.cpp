// A read-back page as the board answers it, of any length and content: decoded
// without reading past its end, every field present exactly when its byte is inside
// the page, and every selection one the panel's lists have (or none).

#include "Check.h"
#include "protocol/ReadBack.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace zaprix::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> page(data, size);
    const PageKind kind = KindOf(page);
    FUZZ_CHECK(size >= 2 || kind == PageKind::Other);

    const GeneralPageValues general = DecodeGeneralPage(page);
    const bool isGeneral = kind == PageKind::General;
    for (std::size_t box = 0; box < general.invert.size(); ++box) {
        FUZZ_CHECK(general.invert[box].has_value() == (isGeneral && size > 11 + box / 8));
        if (general.invert[box]) FUZZ_CHECK(*general.invert[box] == (((page[11 + box / 8] >> (box % 8)) & 1) != 0));
    }
    FUZZ_CHECK(general.delaySelection.has_value() == (isGeneral && size > 2));
    if (general.delaySelection) FUZZ_CHECK(*general.delaySelection >= -1 && *general.delaySelection < 25);
    FUZZ_CHECK(general.rotaryPulse.has_value() == (isGeneral && size > 15));
    FUZZ_CHECK(general.rotStartSelection.has_value() == (isGeneral && size > 16));
    if (general.rotStartSelection) FUZZ_CHECK(*general.rotStartSelection >= -1 && *general.rotStartSelection < 33);

    const EncoderPageValues encoder = DecodeEncoderPage(page);
    const bool isEncoder = kind == PageKind::Encoder;
    for (std::size_t n = 0; n < encoder.modeSelection.size(); ++n) {
        FUZZ_CHECK(encoder.modeSelection[n].has_value() == (isEncoder && size > 2 * (n + 1)));
        if (encoder.modeSelection[n]) FUZZ_CHECK(*encoder.modeSelection[n] >= 0 && *encoder.modeSelection[n] < 4);
    }
    return 0;
}
