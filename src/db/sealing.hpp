// Sealing of secret settings with AES-128-GCM under a key derived from the installation's seed.
#pragma once

#include <string>
#include <string_view>

#include "platform/crypto.hpp"
#include "platform/error.hpp"

namespace vyrn::db {

using platform::Error;
using platform::Result;

// Keeps only ASCII letters and digits (and '-' when hyphen is true), in their order.
std::string sanitizeHardwareID(std::string_view hardwareID, bool hyphen);

// The first 16 bytes of the cleaned seed, zero-padded when shorter.
platform::AesKey deriveAesKey(std::string_view seed);
// The key of this installation's seed.
Result<platform::AesKey> getAesKey();

// base64(nonce || ciphertext || tag) under the installation key.
Result<std::string> encryptPassword(std::string_view plain);
Result<std::string> decryptPassword(std::string_view sealed);

// The same under an explicit key.
Result<std::string> sealWithKey(const platform::AesKey& key, std::string_view plain);
Result<std::string> openWithKey(const platform::AesKey& key, std::string_view sealed);

}  // namespace vyrn::db
