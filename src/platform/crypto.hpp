// AES-128-GCM sealing, the system's random source, base64 and random UUIDs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace vyrn::platform {

using Bytes = std::vector<std::uint8_t>;
using AesKey = std::array<std::uint8_t, 16>;

inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

Result<Bytes> randomBytes(std::size_t count);

// nonce || ciphertext || tag, with a fresh nonce from the random source and no additional data.
Result<Bytes> aesGcmSeal(const AesKey& key, std::string_view plaintext);
// Opens what aesGcmSeal produced; fails on a short input or a wrong key or altered bytes.
Result<std::string> aesGcmOpen(const AesKey& key, const Bytes& sealed);

// Standard alphabet, padded with '='.
std::string base64Encode(const Bytes& data);
// Strict: standard alphabet, length a multiple of four, padding only at the end.
Result<Bytes> base64Decode(std::string_view text);

// A random version-4 UUID in its 36-character form.
Result<std::string> uuidV4();

std::string hexEncode(const Bytes& data);

}  // namespace vyrn::platform
