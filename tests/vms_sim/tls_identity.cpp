/*
 * Generates a fresh EC key, fills in a certificate for it, signs the certificate with that same
 * key and returns both as PEM text. Nothing touches the disk: the PEM is written to memory buffers
 * and copied out. Each OpenSSL object sits in an owning pointer, so an early return on failure
 * frees what was made so far.
 */
#include "vms_sim/tls_identity.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <ctime>
#include <memory>

namespace vyrn::vms_sim {

namespace {

// Turns an OpenSSL free function into a stateless deleter type, so the owning pointers below need
// not store a function pointer.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// Takes the earliest entry off the thread's OpenSSL error queue; when the queue is empty the
// message has no reason part.
platform::Error opensslError(const char* what) {
    unsigned long code = ERR_get_error();
    if (code == 0) return platform::Error(std::string("failed to ") + what);
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return platform::Error(std::string("failed to ") + what + ": " + buf);
}

// The data pointer refers to the BIO's own memory, so the text is copied before the BIO is freed.
platform::Result<std::string> drain(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    if (size < 0) return opensslError("read PEM text");
    return std::string(data, static_cast<std::size_t>(size));
}

// The certificate is passed as both issuer and subject, as it signs itself. X509_add_ext adds a
// copy, so the extension made here is still freed here.
bool addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

}  // namespace

platform::Result<TlsIdentity> makeSelfSignedIdentity(std::string_view commonName) {
    PKey key(EVP_EC_gen("P-256"));
    if (!key) return opensslError("generate an EC key");

    Cert cert(X509_new());
    if (!cert) return opensslError("allocate a certificate");
    X509_set_version(cert.get(), 2);  // v3, for the extensions
    ASN1_INTEGER_set_int64(X509_get_serialNumber(cert.get()), static_cast<std::int64_t>(std::time(nullptr)));
    // Starting an hour back lets a client whose clock runs slightly behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    std::string cn(commonName);
    X509_NAME* name = X509_get_subject_name(cert.get());  // owned by the certificate
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // Copies the subject as the issuer, so the CN must already be in it.
    X509_set_issuer_name(cert.get(), name);
    if (!addExtension(cert.get(), NID_subject_alt_name, "DNS:" + cn + ",IP:127.0.0.1") ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE")) {
        return opensslError("add certificate extensions");
    }
    // The signature covers the fields set above; a change after this point would make it invalid.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return opensslError("sign the certificate");

    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio) return opensslError("allocate PEM buffers");
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1) return opensslError("write the certificate");
    // With no cipher given the key is written unencrypted, so loading it needs no passphrase.
    if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return opensslError("write the private key");
    }
    auto certPem = drain(certBio.get());
    if (!certPem) return certPem.error();
    auto keyPem = drain(keyBio.get());
    if (!keyPem) return keyPem.error();
    return TlsIdentity{std::move(*certPem), std::move(*keyPem)};
}

}  // namespace vyrn::vms_sim
