// AES-128-GCM and the random source on Windows: BCrypt (CNG). The sealed layout is the one the
// OpenSSL back end writes, nonce || ciphertext || tag, so a database sealed on one platform opens
// on the other.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/crypto.hpp"

namespace vyrn::platform {

namespace {

// NTSTATUS keeps its severity in the top bits, so error codes are negative: 0xC0000001 fails, 0
// passes.
bool succeeded(NTSTATUS status) { return status >= 0; }

Error bcryptError(const char* what, NTSTATUS status) {
    // "0x", eight digits and the terminator need 11 of these 16 bytes.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
    return Error(std::string(what) + ": status " + code);
}

// The AES provider in GCM mode, opened once for the process: opening a provider is the costly
// step, and a provider handle may be shared by threads.
class GcmProvider {
public:
    // Ends with either a provider in GCM mode or a null handle_, which importKey() reports as an
    // error.
    GcmProvider() {
        if (!succeeded(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
            handle_ = nullptr;
            return;
        }
        auto mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM));
        // The size counts bytes, not characters, and sizeof covers the whole wide literal with its
        // terminator.
        if (!succeeded(BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE, mode, sizeof(BCRYPT_CHAIN_MODE_GCM), 0))) {
            BCryptCloseAlgorithmProvider(handle_, 0);
            // Null tells the destructor that nothing is left to close.
            handle_ = nullptr;
        }
    }
    ~GcmProvider() {
        if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
    }
    // A copy would close the same handle a second time.
    GcmProvider(const GcmProvider&) = delete;
    GcmProvider& operator=(const GcmProvider&) = delete;

    BCRYPT_ALG_HANDLE get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// The provider is opened on the first call, once even if threads arrive together. A failed opening
// is kept too and not tried again.
BCRYPT_ALG_HANDLE gcmProvider() {
    static const GcmProvider provider;
    return provider.get();
}

// Owns one BCrypt key for the length of a seal or open call and destroys it on every return path.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (handle_) BCryptDestroyKey(handle_);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    // Meant for one fill of an empty KeyHandle: a second key written here would replace the first
    // without destroying it.
    BCRYPT_KEY_HANDLE* out() { return &handle_; }
    BCRYPT_KEY_HANDLE get() const { return handle_; }

private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

Status importKey(const AesKey& key, KeyHandle& handle) {
    BCRYPT_ALG_HANDLE provider = gcmProvider();
    if (!provider) return Error("cipher setup: AES-GCM is not available");
    // The null buffer with size 0 leaves the memory for the key object to BCrypt.
    NTSTATUS status = BCryptGenerateSymmetricKey(provider, handle.out(), nullptr, 0, const_cast<PUCHAR>(key.data()),
                                                 static_cast<ULONG>(key.size()), 0);
    if (!succeeded(status)) return bcryptError("cipher key", status);
    return {};
}

// The result holds pointers, not copies, so both buffers must outlive the BCrypt call that uses
// it. Encryption writes the tag through pbTag; decryption reads the expected tag there.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO gcmInfo(std::uint8_t* nonce, std::uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // Clears the structure and sets its size and version, so it has to come before the fields are
    // filled.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = nonce;
    info.cbNonce = static_cast<ULONG>(kGcmNonceSize);
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(kGcmTagSize);
    return info;
}

}  // namespace

// The system's preferred generator, which the OS seeds and keeps.
Result<Bytes> randomBytes(std::size_t count) {
    Bytes out(count);
    // An empty vector may have no buffer to pass on.
    if (count == 0) return out;
    NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!succeeded(status)) return bcryptError("random source failed", status);
    return out;
}

Result<Bytes> aesGcmSeal(const AesKey& key, std::string_view plaintext) {
    KeyHandle handle;
    if (auto imported = importKey(key, handle); !imported.ok()) return imported.error();
    auto nonce = randomBytes(kGcmNonceSize);
    if (!nonce) return nonce.error();
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    std::copy(nonce->begin(), nonce->end(), out.begin());
    // BCrypt reads the nonce through the mode info; a copy keeps `out` free for the ciphertext.
    Bytes nonceCopy = *nonce;
    // The tag pointer aims at the tail of `out`, so encryption puts the tag in place itself: with
    // 5 bytes of text, the ciphertext takes bytes 12 to 16 and the tag 17 to 32. `out` must not be
    // resized between here and the call.
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info =
        gcmInfo(nonceCopy.data(), out.data() + kGcmNonceSize + plaintext.size());
    ULONG written = 0;
    NTSTATUS status = BCryptEncrypt(handle.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(plaintext.data())),
                                    static_cast<ULONG>(plaintext.size()), &info, nullptr, 0, out.data() + kGcmNonceSize,
                                    static_cast<ULONG>(plaintext.size()), &written, 0);
    if (!succeeded(status)) return bcryptError("encrypt", status);
    return out;
}

Result<std::string> aesGcmOpen(const AesKey& key, const Bytes& sealed) {
    if (sealed.size() < kGcmNonceSize) return Error("ciphertext too short");
    // These length checks come before the slicing below, which would otherwise step outside the
    // input. 28 bytes is the shortest accepted length and opens to empty text.
    if (sealed.size() < kGcmNonceSize + kGcmTagSize) return Error("message authentication failed");
    KeyHandle handle;
    if (auto imported = importKey(key, handle); !imported.ok()) return imported.error();
    Bytes nonce(sealed.begin(), sealed.begin() + kGcmNonceSize);
    Bytes tag(sealed.end() - kGcmTagSize, sealed.end());
    std::size_t cipherLen = sealed.size() - kGcmNonceSize - kGcmTagSize;
    // BCrypt takes non-const pointers, so the parts of the const input are copied out.
    Bytes ciphertext(sealed.begin() + kGcmNonceSize, sealed.begin() + kGcmNonceSize + cipherLen);
    std::string out(cipherLen, '\0');
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = gcmInfo(nonce.data(), tag.data());
    ULONG written = 0;
    NTSTATUS status = BCryptDecrypt(handle.get(), ciphertext.data(), static_cast<ULONG>(cipherLen), &info, nullptr, 0,
                                    reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(cipherLen), &written, 0);
    // A wrong tag and other decryption failures give the same text as the OpenSSL back end, and
    // `out` is dropped, so unverified text never reaches the caller.
    if (!succeeded(status)) return Error("message authentication failed");
    return out;
}

}  // namespace vyrn::platform
