// AES-128-GCM and the random source on POSIX systems: OpenSSL's cipher and the kernel's getrandom.
#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/crypto.hpp"

namespace vyrn::platform {

namespace {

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

// OpenSSL's AES-128-GCM, called through the functions its default provider offers for it. The
// EVP layer's first fetch would first build OpenSSL's tables of every algorithm name (over a MiB
// of the library paged in at start-up, where every start seals the VMS password); the provider's
// own functions are the same implementation without those tables.
struct Gcm {
    void* providerContext = nullptr;
    OSSL_FUNC_cipher_newctx_fn* newContext = nullptr;
    OSSL_FUNC_cipher_freectx_fn* freeContext = nullptr;
    OSSL_FUNC_cipher_encrypt_init_fn* encryptInit = nullptr;
    OSSL_FUNC_cipher_decrypt_init_fn* decryptInit = nullptr;
    OSSL_FUNC_cipher_update_fn* update = nullptr;
    OSSL_FUNC_cipher_final_fn* final = nullptr;
    OSSL_FUNC_cipher_get_ctx_params_fn* getParams = nullptr;
    OSSL_FUNC_cipher_set_ctx_params_fn* setParams = nullptr;

    bool complete() const {
        return newContext && freeContext && encryptInit && decryptInit && update && final && getParams && setParams;
    }
};

// The first of an algorithm's names (they are joined by ':').
bool namedFirst(const char* names, std::string_view name) {
    std::string_view all(names);
    return all.substr(0, all.find(':')) == name;
}

Gcm findGcm() {
    initCrypto();
    Gcm gcm;
    OSSL_PROVIDER* provider = OSSL_PROVIDER_load(nullptr, "default");
    if (provider == nullptr) return gcm;
    int noCache = 0;
    const OSSL_ALGORITHM* algorithms = OSSL_PROVIDER_query_operation(provider, OSSL_OP_CIPHER, &noCache);
    for (const OSSL_ALGORITHM* a = algorithms; a != nullptr && a->algorithm_names != nullptr; ++a) {
        if (!namedFirst(a->algorithm_names, "AES-128-GCM")) continue;
        for (const OSSL_DISPATCH* f = a->implementation; f->function_id != 0; ++f) {
            switch (f->function_id) {
                case OSSL_FUNC_CIPHER_NEWCTX: gcm.newContext = OSSL_FUNC_cipher_newctx(f); break;
                case OSSL_FUNC_CIPHER_FREECTX: gcm.freeContext = OSSL_FUNC_cipher_freectx(f); break;
                case OSSL_FUNC_CIPHER_ENCRYPT_INIT: gcm.encryptInit = OSSL_FUNC_cipher_encrypt_init(f); break;
                case OSSL_FUNC_CIPHER_DECRYPT_INIT: gcm.decryptInit = OSSL_FUNC_cipher_decrypt_init(f); break;
                case OSSL_FUNC_CIPHER_UPDATE: gcm.update = OSSL_FUNC_cipher_update(f); break;
                case OSSL_FUNC_CIPHER_FINAL: gcm.final = OSSL_FUNC_cipher_final(f); break;
                case OSSL_FUNC_CIPHER_GET_CTX_PARAMS: gcm.getParams = OSSL_FUNC_cipher_get_ctx_params(f); break;
                case OSSL_FUNC_CIPHER_SET_CTX_PARAMS: gcm.setParams = OSSL_FUNC_cipher_set_ctx_params(f); break;
                default: break;
            }
        }
        break;
    }
    OSSL_PROVIDER_unquery_operation(provider, OSSL_OP_CIPHER, algorithms);
    gcm.providerContext = OSSL_PROVIDER_get0_provider_ctx(provider);
    return gcm;
}

// Looked up once; the provider stays loaded for the life of the process.
const Gcm* providerGcm() {
    static const Gcm found = findGcm();
    return found.complete() ? &found : nullptr;
}

// One sealing or opening: the provider's cipher context, freed on every path.
class GcmContext {
public:
    explicit GcmContext(const Gcm& gcm) : gcm_(gcm), ctx_(gcm.newContext(gcm.providerContext)) {}
    ~GcmContext() {
        if (ctx_ != nullptr) gcm_.freeContext(ctx_);
    }
    GcmContext(const GcmContext&) = delete;
    GcmContext& operator=(const GcmContext&) = delete;
    void* get() const { return ctx_; }

private:
    const Gcm& gcm_;
    void* ctx_;
};

OSSL_PARAM tagParam(std::uint8_t* tag) {
    return OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, kGcmTagSize);
}

}  // namespace

Result<Bytes> aesGcmSeal(const AesKey& key, std::string_view plaintext) {
    const Gcm* gcm = providerGcm();
    if (gcm == nullptr) return opensslError("cipher setup");
    GcmContext ctx(*gcm);
    if (ctx.get() == nullptr) return opensslError("cipher context");
    auto nonce = randomBytes(kGcmNonceSize);
    if (!nonce) return nonce.error();
    if (gcm->encryptInit(ctx.get(), key.data(), key.size(), nonce->data(), kGcmNonceSize, nullptr) != 1) {
        return opensslError("cipher key");
    }
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    std::copy(nonce->begin(), nonce->end(), out.begin());
    std::uint8_t* body = out.data() + kGcmNonceSize;
    std::size_t len = 0;
    if (!plaintext.empty() &&
        gcm->update(ctx.get(), body, &len, plaintext.size(), reinterpret_cast<const unsigned char*>(plaintext.data()),
                    plaintext.size()) != 1) {
        return opensslError("encrypt");
    }
    std::size_t finalLen = 0;
    if (gcm->final(ctx.get(), body + len, &finalLen, 0) != 1) return opensslError("encrypt final");
    OSSL_PARAM params[] = {tagParam(body + plaintext.size()), OSSL_PARAM_construct_end()};
    if (gcm->getParams(ctx.get(), params) != 1) return opensslError("gcm tag");
    return out;
}

Result<std::string> aesGcmOpen(const AesKey& key, const Bytes& sealed) {
    const Gcm* gcm = providerGcm();
    if (gcm == nullptr) return opensslError("cipher setup");
    GcmContext ctx(*gcm);
    if (ctx.get() == nullptr) return opensslError("cipher context");
    if (sealed.size() < kGcmNonceSize) return Error("ciphertext too short");
    if (sealed.size() < kGcmNonceSize + kGcmTagSize) return Error("message authentication failed");
    if (gcm->decryptInit(ctx.get(), key.data(), key.size(), sealed.data(), kGcmNonceSize, nullptr) != 1) {
        return opensslError("cipher key");
    }
    std::size_t cipherLen = sealed.size() - kGcmNonceSize - kGcmTagSize;
    std::string out(cipherLen, '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());
    std::size_t len = 0;
    if (cipherLen > 0 &&
        gcm->update(ctx.get(), plain, &len, cipherLen, sealed.data() + kGcmNonceSize, cipherLen) != 1) {
        return Error("message authentication failed");
    }
    Bytes tag(sealed.end() - kGcmTagSize, sealed.end());
    OSSL_PARAM params[] = {tagParam(tag.data()), OSSL_PARAM_construct_end()};
    if (gcm->setParams(ctx.get(), params) != 1) return opensslError("gcm tag");
    std::size_t finalLen = 0;
    if (gcm->final(ctx.get(), plain + len, &finalLen, 0) != 1) {
        ERR_clear_error();
        return Error("message authentication failed");
    }
    return out;
}

}  // namespace vyrn::platform
