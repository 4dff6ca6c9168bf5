/*
 * Checks Base64 coding, AES-GCM sealing and version 4 UUIDs through their public functions. Base64
 * is compared with fixed text in both directions. The sealing tests first open what they sealed
 * themselves, then open published vectors, so a layout that merely agrees with itself would not
 * pass. Each successful case is paired with altered input that must come back as an error rather
 * than as wrong plaintext.
 */
#include "platform/crypto.hpp"

#include <gtest/gtest.h>

namespace vyrn::platform {
namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Base64, StandardAlphabetWithPadding) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    // The last case reaches both symbols that differ between alphabets: the bits of fb ff split
    // into 62, 63 and 60, which give '+', '/' and '8', and one '=' fills the group.
    const Case cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                          {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(bytesOf(c.plain)), c.encoded);
        auto decoded = base64Decode(c.encoded);
        ASSERT_TRUE(decoded.ok()) << c.encoded;
        EXPECT_EQ(*decoded, bytesOf(c.plain));
    }
}

TEST(Base64, RejectsWhatIsNotStrictBase64) {
    // In turn: padding missing, padding one short, a lone symbol (6 bits, less than a byte), data
    // after padding, a foreign character, a trailing newline, and the URL-safe spelling of the
    // "+/8=" accepted above.
    for (std::string bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm9v\n", "-_8="}) {
        EXPECT_FALSE(base64Decode(bad).ok()) << bad;
    }
}

TEST(AesGcm, RoundTripFreshNonceAndTamperDetection) {
    AesKey key{};
    key[0] = 7;
    auto a = aesGcmSeal(key, "secret");
    auto b = aesGcmSeal(key, "secret");
    ASSERT_TRUE(a.ok() && b.ok());
    // GCM does not pad, so the 6 bytes of "secret" stay 6 bytes between nonce and tag.
    EXPECT_EQ(a->size(), kGcmNonceSize + 6 + kGcmTagSize);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*aesGcmOpen(key, *a), "secret");

    Bytes altered = *a;
    // The nonce comes first, so this index is the first ciphertext byte; one flipped bit there
    // must make the tag check fail.
    altered[kGcmNonceSize] ^= 1;
    EXPECT_FALSE(aesGcmOpen(key, altered).ok());

    AesKey other = key;
    other[15] = 1;
    EXPECT_FALSE(aesGcmOpen(other, *a).ok());

    // Eleven bytes cannot hold even the 12-byte nonce, so the length has to be checked before the
    // input is split.
    auto tooShort = aesGcmOpen(key, Bytes(11, 0));
    ASSERT_FALSE(tooShort.ok());
    EXPECT_EQ(tooShort.error().text(), "ciphertext too short");
}

// What one platform's back end sealed, the other's opens: the published AES-128-GCM test cases
// (zero key, zero nonce) in the sealed layout, nonce || ciphertext || tag.
TEST(AesGcm, OpensTheStandardTestVectors) {
    auto bytes = [](std::string_view hex) {
        Bytes out;
        // Takes two digits per byte; the bound i + 1 keeps substr on whole pairs, so an odd last
        // digit would be dropped.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        }
        return out;
    };
    const AesKey zeroKey{};
    const std::string zeroNonce(24, '0');
    struct Case {
        std::string sealedHex;
        std::string plaintext;
    };
    const Case cases[] = {
        {zeroNonce + "58e2fccefa7e3061367f1d57a4e7455a", ""},
        {zeroNonce + "0388dace60b6a392f328c2b971b2fe78" + "ab6e47d42cec13bdf53a67b21257bddf", std::string(16, '\0')},
    };
    for (const auto& c : cases) {
        auto opened = aesGcmOpen(zeroKey, bytes(c.sealedHex));
        // The message after ASSERT_TRUE is evaluated only on failure, so error() is not called on
        // a result that holds a value.
        ASSERT_TRUE(opened.ok()) << c.sealedHex << ": " << opened.error().text();
        EXPECT_EQ(*opened, c.plaintext);
        Bytes badTag = bytes(c.sealedHex);
        badTag.back() ^= 0x80;
        EXPECT_FALSE(aesGcmOpen(zeroKey, badTag).ok());
    }
}

TEST(Uuid, Version4Form) {
    auto id = uuidV4();
    ASSERT_TRUE(id.ok());
    ASSERT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '4');
    // In the 8-4-4-4-12 form, index 14 holds the version and index 19 the variant, whose top bits
    // 10 leave the digits 8, 9, a and b.
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos);
    EXPECT_NE(*id, *uuidV4());
}

}  // namespace
}  // namespace vyrn::platform
