/*
 * Keeps a small local certificate authority and the server certificate it signs on disk, and makes
 * again whatever cannot be used. ensureCertificates reads the CA pair first, since the server
 * certificate is judged against it, then the server pair. A pair is reused when both files can be
 * read, the dates hold and the key matches its certificate; the server's must also carry the
 * current CA's signature. Otherwise a new P-256 key and certificate are made and written. OpenSSL
 * objects are held in smart pointers, and a failed check throws.
 */
#include "Certificates.hpp"

#include "PrivateFiles.hpp"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quorvo::sandbox {
namespace {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("sandbox certificates: ") + what);
}

PKeyPtr makeKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key generation failed");
    return PKeyPtr(key, EVP_PKEY_free);
}

// Builds one extension from OpenSSL's text form of its value. The context names issuer and subject
// because values such as "hash" and "keyid:always" are computed from those certificates.
// X509_add_ext stores a copy, so the extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null `issuer` and `issuerKey` make the certificate self-signed: it then names itself as issuer
// and is signed with its own `key`.
X509Ptr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool isCA) {
    X509Ptr cert(X509_new(), X509_free);
    check(cert != nullptr, "certificate allocation");
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial number positive in its signed encoding: a
    // first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Dated an hour back, so that a peer whose clock runs a little behind does not see a
    // certificate from the future.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quorvo Sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // For a self-signed certificate the issuer's name is copied from its own subject, so the
    // subject must be filled in by now.
    X509* issuerCert = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
    if (isCA) {
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
        // Clients match the host they connect to against these entries, the address against "IP:"
        // and the name against "DNS:".
        addExtension(cert.get(), issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Taken from the CA's subject key identifier, so a CA without one makes this step throw.
        addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always");
    }
    // The signature covers everything set above, so it comes last; X509_sign returns the
    // signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

void writeKey(const std::filesystem::path& path, EVP_PKEY* key) {
    // Made readable by the user alone from the start (a file already there
    // is made so before anything is written to it), never for a moment with
    // the process's default permissions.
    FILE* f = openPrivateFile(path);
    // The result is checked only after the file is closed, so that a throw does not leave it open.
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    check(ok, "writing key");
}

void writeCertificate(const std::filesystem::path& path, X509* cert) {
    FILE* f = openPrivateFile(path);
    bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    check(ok, "writing certificate");
}

// A key as makeKey and writeKey make it (P-256, PEM-armoured PKCS #8) is
// read by a decoder for that form alone, which OpenSSL sets up in half the
// time of one that tries every kind of key; a key in any other form is read
// by the general reader, as before.
PKeyPtr readKey(const std::filesystem::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return PKeyPtr(nullptr, EVP_PKEY_free);
    EVP_PKEY* key = nullptr;
    // BIO_NOCLOSE leaves the file open when the BIO is freed, as the general reader below may
    // still need it.
    if (BIO* bio = BIO_new_fp(f, BIO_NOCLOSE)) {
        if (OSSL_DECODER_CTX* decoder = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", "PrivateKeyInfo", "EC",
                                                                      EVP_PKEY_KEYPAIR, nullptr, nullptr)) {
            if (OSSL_DECODER_from_bio(decoder, bio) != 1) key = nullptr;
            OSSL_DECODER_CTX_free(decoder);
        }
        BIO_free(bio);
    }
    if (!key) {
        // The first attempt has consumed input and queued errors: both are reset so the second
        // reads from the start.
        ERR_clear_error();
        std::rewind(f);
        key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    }
    std::fclose(f);
    return PKeyPtr(key, EVP_PKEY_free);
}

// A missing file and one that does not parse both give an empty pointer, which the caller answers
// by making a new certificate.
X509Ptr readCertificate(const std::filesystem::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return X509Ptr(nullptr, X509_free);
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return X509Ptr(cert, X509_free);
}

// X509_cmp_current_time returns 0 for a time it cannot read, so such a certificate fails these
// strict comparisons and counts as expired.
bool stillValid(X509* cert) {
    return X509_cmp_current_time(X509_get0_notAfter(cert)) > 0 &&
           X509_cmp_current_time(X509_get0_notBefore(cert)) < 0;
}

}  // namespace

CertificateFiles certificateFiles(const std::filesystem::path& directory) {
    return {directory / "ca.pem", directory / "server.pem", directory / "server.key"};
}

CertificateFiles ensureCertificates(const std::filesystem::path& directory, ssl_ctx_st* serverContext) {
    createPrivateDirectories(directory);
    const CertificateFiles files = certificateFiles(directory);
    // Kept out of CertificateFiles, so callers are not handed the path of the signing key.
    const auto caKeyPath = directory / "ca.key";

    auto caKey = readKey(caKeyPath);
    auto caCert = readCertificate(files.caCertificate);
    if (!caKey || !caCert || !stillValid(caCert.get()) ||
        X509_check_private_key(caCert.get(), caKey.get()) != 1) {
        caKey = makeKey();
        caCert = makeCertificate(caKey.get(), "Quorvo Sandbox Local CA", nullptr, nullptr, true);
        // If the run stops between these two writes, the new key does not match the old
        // certificate, and the next start makes both again.
        writeKey(caKeyPath, caKey.get());
        writeCertificate(files.caCertificate, caCert.get());
        // A new CA makes the old server certificate useless; with its file gone, the read below
        // comes back empty and a new pair is made.
        std::filesystem::remove(files.serverCertificate);
    }

    auto serverKey = readKey(files.serverKey);
    auto serverCert = readCertificate(files.serverCertificate);
    bool serverOk = serverKey && serverCert && stillValid(serverCert.get()) &&
                    X509_check_private_key(serverCert.get(), serverKey.get()) == 1;
    if (serverOk) {
        EVP_PKEY* caPublic = X509_get0_pubkey(caCert.get());
        // Checks the signature alone, against the CA key in use now; the dates were checked above.
        serverOk = X509_verify(serverCert.get(), caPublic) == 1;
    }
    if (!serverOk) {
        serverKey = makeKey();
        serverCert = makeCertificate(serverKey.get(), "127.0.0.1", caCert.get(), caKey.get(), false);
        writeKey(files.serverKey, serverKey.get());
        writeCertificate(files.serverCertificate, serverCert.get());
    }
    if (serverContext) {
        // The context takes its own references, so the local pointers may free theirs on return.
        check(SSL_CTX_use_certificate(serverContext, serverCert.get()) == 1, "the server certificate");
        check(SSL_CTX_use_PrivateKey(serverContext, serverKey.get()) == 1, "the server key");
    }
    return files;
}

}  // namespace quorvo::sandbox
