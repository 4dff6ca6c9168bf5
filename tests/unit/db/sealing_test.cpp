#include "db/sealing.hpp"

#include <gtest/gtest.h>

#include "platform/crypto.hpp"

namespace vyrn::db {
namespace {

constexpr const char* kSeed = "3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7";

TEST(Sealing, RoundTripWithFreshNonceAndFixedOverhead) {
    auto key = deriveAesKey(kSeed);
    for (const std::string& plain :
         {std::string("admin-Pa55"), std::string("pässwörd with spaces"), std::string(300, 'x')}) {
        auto first = sealWithKey(key, plain);
        auto second = sealWithKey(key, plain);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_NE(*first, *second) << "each sealing draws a fresh nonce";
        EXPECT_EQ(*openWithKey(key, *first), plain);
        EXPECT_EQ(*openWithKey(key, *second), plain);
        EXPECT_EQ(platform::base64Decode(*first)->size(), plain.size() + 28);
    }
}

TEST(Sealing, EmptyValueIsSealedToFortyCharacters) {
    auto key = deriveAesKey(kSeed);
    auto sealed = sealWithKey(key, "");
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->size(), 40u);
    EXPECT_EQ(*openWithKey(key, *sealed), "");
}

TEST(Sealing, WrongSeedOrDamagedTextDoesNotOpen) {
    auto sealed = *sealWithKey(deriveAesKey(kSeed), "secret");
    EXPECT_FALSE(openWithKey(deriveAesKey("00000000-0000-0000-0000-0000000000"), sealed).ok());
    std::string altered = sealed;
    altered[20] = altered[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(openWithKey(deriveAesKey(kSeed), altered).ok());
    EXPECT_FALSE(openWithKey(deriveAesKey(kSeed), "not base64!").ok());
    auto tooShort = openWithKey(deriveAesKey(kSeed), "AAAA");
    ASSERT_FALSE(tooShort.ok());
    EXPECT_EQ(tooShort.error().text(), "ciphertext too short");
}

TEST(Sealing, KeyIsFirstSixteenLettersAndDigitsOfTheSeed) {
    struct Case {
        std::string seed;
        std::string keyText;  // the key bytes, zero bytes shown as '.'
    };
    const Case cases[] = {
        {"3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7", "3f2a9b1c4d5e6f70"},
        {"{ab-cd}", "abcd............"},
        {"", "................"},
        {"x_y z!", "xyz............."},
        {"\xc3\xa9t\xc3\xa9", "t..............."},
    };
    for (const auto& c : cases) {
        auto key = deriveAesKey(c.seed);
        std::string text;
        for (auto b : key) text += b == 0 ? '.' : static_cast<char>(b);
        EXPECT_EQ(text, c.keyText) << c.seed;
    }
    // Punctuation in the seed does not change the key.
    EXPECT_EQ(deriveAesKey("{3f2a9b1c-4d5e-6f70-8192-a3b4c5d6e7}"), deriveAesKey("3f2a9b1c4d5e6f708192a3b4c5d6e7"));
}

TEST(SanitizeHardwareID, KeepsLettersDigitsAndOptionallyHyphens) {
    EXPECT_EQ(sanitizeHardwareID("{3F2a-9B_c}", false), "3F2a9Bc");
    EXPECT_EQ(sanitizeHardwareID("{3F2a-9B_c}", true), "3F2a-9Bc");
    EXPECT_EQ(sanitizeHardwareID("ä1 ß2", false), "12");
}

}  // namespace
}  // namespace vyrn::db
