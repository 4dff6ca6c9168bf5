// AES-128-GCM and the random source on POSIX systems: OpenSSL's cipher and the kernel's getrandom.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/crypto.hpp"

namespace vyrn::platform {

namespace {

// Lets sealing and opening return early on an error without leaking the context.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Takes the earliest entry from this thread's OpenSSL error queue and removes it; with an empty
// queue the text is `what` alone.
Error opensslError(const char* what) {
    unsigned long code = ERR_get_error();
    if (code == 0) return Error(what);
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return Error(std::string(what) + ": " + buf);
}

}  // namespace

// Straight from the kernel's random source: no user-space generator to seed and keep in memory.
Result<Bytes> randomBytes(std::size_t count) {
    Bytes out(count);
    std::size_t filled = 0;
    while (filled < count) {
        // The call may deliver fewer bytes than asked, so the next round continues at `filled`. A
        // signal that interrupts it leads to a retry, not an error.
        ssize_t n = getrandom(out.data() + filled, count - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error(std::string("random source failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
    return out;
}

namespace {
// The program's cipher use needs nothing from the system-wide OpenSSL configuration; not loading
// it keeps start-up lean.
void initCrypto() {
    static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    (void)initialised;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// Fetched once: OpenSSL 3 looks the algorithm up in its providers on every use of
// EVP_aes_128_gcm(), which costs more than sealing a setting (every VMS operation unseals two).
const EVP_CIPHER* aes128Gcm() {
    // Has to come before the fetch: OpenSSL otherwise initialises itself on first use and loads
    // its configuration then.
    initCrypto();
    static const std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr));
    // The static keeps ownership of the fetched cipher, so callers must not free the pointer. If
    // the fetch failed, the library's own getter takes its place.
    return cipher ? cipher.get() : EVP_aes_128_gcm();
}
}  // namespace

Result<Bytes> aesGcmSeal(const AesKey& key, std::string_view plaintext) {
    const EVP_CIPHER* cipher = aes128Gcm();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return opensslError("cipher context");
    // Initialisation takes two steps: the cipher is chosen without a key so that the nonce length
    // can be set before the second call reads the nonce.
    if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) != 1) {
        return opensslError("cipher setup");
    }
    auto nonce = randomBytes(kGcmNonceSize);
    if (!nonce) return nonce.error();
    if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce->data()) != 1) {
        return opensslError("cipher key");
    }
    // GCM adds no padding, so the size is known beforehand: 5 bytes of text give 12 + 5 + 16 = 33,
    // with the ciphertext at offset 12 and the tag at 17.
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    std::copy(nonce->begin(), nonce->end(), out.begin());
    int len = 0;
    // Empty text skips this step. The final call still completes a tag, and the sealed result is
    // 28 bytes long.
    if (!plaintext.empty() && EVP_EncryptUpdate(ctx.get(), out.data() + kGcmNonceSize, &len,
                                                reinterpret_cast<const unsigned char*>(plaintext.data()),
                                                static_cast<int>(plaintext.size())) != 1) {
        return opensslError("encrypt");
    }
    int finalLen = 0;
    // Completes the tag, so it must run before the tag is fetched below.
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + kGcmNonceSize + len, &finalLen) != 1) {
        return opensslError("encrypt final");
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize,
                            out.data() + kGcmNonceSize + plaintext.size()) != 1) {
        return opensslError("gcm tag");
    }
    return out;
}

Result<std::string> aesGcmOpen(const AesKey& key, const Bytes& sealed) {
    const EVP_CIPHER* cipher = aes128Gcm();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return opensslError("cipher context");
    if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) != 1) {
        return opensslError("cipher setup");
    }
    if (sealed.size() < kGcmNonceSize) return Error("ciphertext too short");
    // An input of 12 to 27 bytes has a nonce but no room for a whole tag; 28 bytes is the sealed
    // form of empty text. Without these checks the subtraction for cipherLen would wrap around.
    if (sealed.size() < kGcmNonceSize + kGcmTagSize) return Error("message authentication failed");
    if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), sealed.data()) != 1) {
        return opensslError("cipher key");
    }
    std::size_t cipherLen = sealed.size() - kGcmNonceSize - kGcmTagSize;
    std::string out(cipherLen, '\0');
    int len = 0;
    if (cipherLen > 0 && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                                           sealed.data() + kGcmNonceSize, static_cast<int>(cipherLen)) != 1) {
        return Error("message authentication failed");
    }
    // Copied because the control call takes a non-const pointer. The expected tag must be set
    // before the final call, which compares it.
    Bytes tag(sealed.end() - kGcmTagSize, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) != 1) {
        return opensslError("gcm tag");
    }
    int finalLen = 0;
    // Until this succeeds, `out` holds unauthenticated text and must not be used or returned.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &finalLen) != 1) {
        // The error returned has a fixed text, so OpenSSL's queue is emptied here; a leftover
        // entry could otherwise turn up in a later opensslError() on this thread.
        ERR_clear_error();
        return Error("message authentication failed");
    }
    return out;
}

}  // namespace vyrn::platform
