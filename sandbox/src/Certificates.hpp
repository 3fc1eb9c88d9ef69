#pragma once
#include <filesystem>
#include <string>

namespace quorvo::sandbox {

struct CertificateFiles {
    std::filesystem::path caCertificate;   // ca.pem: what clients trust
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};

/// Makes sure the local CA and a server certificate for 127.0.0.1 and
/// localhost exist in `directory` (created with OpenSSL when missing or
/// unreadable). Private keys are written with mode 0600.
CertificateFiles ensureCertificates(const std::filesystem::path& directory);
/// Where ensureCertificates(directory) keeps them (nothing is made or read).
CertificateFiles certificateFiles(const std::filesystem::path& directory);

}  // namespace quorvo::sandbox
