/*
 * Turns secrets into base64 text and back with AES-GCM. The installation's seed is cleaned and cut
 * to a key, the key seals or opens the bytes, and base64 wraps the result so that it fits a text
 * column. Errors from the seed, the cipher or the decoding are handed back to the caller
 * unchanged.
 */
#include "db/sealing.hpp"

#include "db/key_seed.hpp"
#include "platform/utf8.hpp"

namespace vyrn::db {

std::string sanitizeHardwareID(std::string_view id, bool hyphen) {
    std::string out;
    out.reserve(id.size());
    // Advances by whole code points, so a multi-byte character is dropped as a unit; "{A-1é}"
    // without hyphens gives "A1".
    for (std::size_t i = 0; i < id.size();) {
        auto rune = platform::decodeUtf8(id, i);
        i += rune.length;
        char32_t c = rune.codePoint;
        bool keep = rune.valid && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                   (hyphen && c == '-'));
        if (keep) out += static_cast<char>(c);
    }
    return out;
}

// Cleaning comes before cutting, so braces and hyphens use up no key bytes: "{12-ab}" fills four
// bytes with the characters 1, 2, a, b and leaves the rest zero. Any change to this mapping makes
// values sealed earlier impossible to open.
platform::AesKey deriveAesKey(std::string_view seed) {
    std::string cleaned = sanitizeHardwareID(seed, false);
    platform::AesKey key{};
    for (std::size_t i = 0; i < key.size() && i < cleaned.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(cleaned[i]);
    }
    return key;
}

Result<platform::AesKey> getAesKey() {
    auto seed = keySeed();
    if (!seed) return seed.error();
    return deriveAesKey(*seed);
}

Result<std::string> sealWithKey(const platform::AesKey& key, std::string_view plain) {
    auto sealed = platform::aesGcmSeal(key, plain);
    if (!sealed) return sealed.error();
    return platform::base64Encode(*sealed);
}

Result<std::string> openWithKey(const platform::AesKey& key, std::string_view sealed) {
    auto bytes = platform::base64Decode(sealed);
    if (!bytes) return bytes.error();
    // GCM checks the tag while opening, so a different key or altered bytes give an error instead
    // of wrong text.
    return platform::aesGcmOpen(key, *bytes);
}

Result<std::string> encryptPassword(std::string_view plain) {
    auto key = getAesKey();
    if (!key) return key.error();
    return sealWithKey(*key, plain);
}

Result<std::string> decryptPassword(std::string_view sealed) {
    auto key = getAesKey();
    if (!key) return key.error();
    return openWithKey(*key, sealed);
}

}  // namespace vyrn::db
