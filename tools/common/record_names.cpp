#include "tools/common/record_names.h"

namespace tools {

std::string utf8_text(std::string_view bytes) {
    const std::size_t size = bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    std::size_t i = 0;
    while (i < size) {
        const unsigned c = p[i];
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        }
        // `good`: the lead byte and the continuation bytes that fit it so far.
        int good = len > 0 ? 1 : 0;
        while (good > 0 && good < len && i + std::size_t(good) < size) {
            const unsigned b = p[i + std::size_t(good)];
            if (good == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
            ++good;
        }
        if (len > 0 && good == len) {
            out.append(bytes.data() + i, std::size_t(len));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += std::size_t(good > 0 ? good : 1);
    }
    return out;
}

}  // namespace tools
