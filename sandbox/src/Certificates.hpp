#pragma once
#include <filesystem>
#include <string>

struct ssl_ctx_st;  // OpenSSL's SSL_CTX

namespace quorvo::sandbox {

struct CertificateFiles {
    std::filesystem::path caCertificate;   // ca.pem: what clients trust
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};

/// Makes sure the local CA and a server certificate for 127.0.0.1 and
/// localhost exist in `directory` (created with OpenSSL when missing or
/// unreadable). Private keys are written with mode 0600. Given a server's
/// TLS context, it also puts the server certificate and key on it, as read
/// or made here (what the files hold, without reading them a second time).
CertificateFiles ensureCertificates(const std::filesystem::path& directory, ssl_ctx_st* serverContext = nullptr);
/// Where ensureCertificates(directory) keeps them (nothing is made or read).
CertificateFiles certificateFiles(const std::filesystem::path& directory);

}  // namespace quorvo::sandbox
