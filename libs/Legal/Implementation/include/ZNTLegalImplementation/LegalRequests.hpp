#pragma once
// The legal requests to the makers' backend. Each is one request through the
// backend client (common headers, signing, back-off and error mapping are
// the client's), answered by a setup response that the client caches and
// publishes; the reply itself is discarded and errors are rethrown
// unchanged. Nothing is retried or reported here: the callers report.
//
//   POST   "/v2/users/legal"             {"privacy_policy": {"version": pn}, "terms_of_service": {"version": tos}}
//   POST   "/v2/users/privacy_notice"    {"version": v}
//   POST   "/v2/users/terms_of_service"  {"version": v}
//   DELETE / PUT "/v2/secret/privacy_notice" and "/v2/secret/terms_of_service"  (staff; no body)
#include <string>

#include "ZNTLegalImplementation/LegalBackend.hpp"
#include "platform/concurrency/Task.hpp"

namespace zntlegal {

platform::Task<void> sendFirstLegalAcceptance(LegalBackend backend, std::string privacyNoticeVersion,
                                              std::string termsOfServiceVersion);
platform::Task<void> acknowledgePrivacyNotice(LegalBackend backend, std::string version);
platform::Task<void> acceptTermsOfService(LegalBackend backend, std::string version);
platform::Task<void> resetPrivacyNotice(LegalBackend backend);
platform::Task<void> resetTermsOfService(LegalBackend backend);
platform::Task<void> outdatePrivacyNotice(LegalBackend backend);
platform::Task<void> outdateTermsOfService(LegalBackend backend);

}  // namespace zntlegal
