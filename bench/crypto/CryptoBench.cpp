// The crypto wrappers against raw OpenSSL EVP calls over the same input
// (--kib, 10 MiB unless given).
//
// The wrapper side is what callers of the module get: checked arguments and
// a fresh byte value per call. The raw baseline does the same work with EVP
// alone: the cipher fetched once, each encryption into a fresh output buffer
// (a std::vector sized for the padding, as any caller keeping the result
// needs). A third AES series, a floor and not a baseline, encrypts into one
// buffer allocated once, as `openssl speed -evp` does: it shows what the
// fresh buffer itself costs. Each pair, wrapper and baseline in turns in one
// run, prints both sides and the ratio; the target is at most 1.05.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <string>
#include <vector>

#include "bench/Options.hpp"
#include "bench/Paired.hpp"

#include "Cryptalis/Encryption.hpp"
#include "Cryptalis/HMAC.hpp"

namespace {

const bench::Option kibibytes("kib", 10 * 1024, "KiB of input each encryption and HMAC reads");

const std::vector<std::uint8_t>& input() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(static_cast<std::size_t>(kibibytes.value()) * 1024);
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 31 + 7);
        return d;
    }();
    return data;
}

const std::vector<std::uint8_t> kKey32(32, 0x2b);
const std::vector<std::uint8_t> kIV(16, 0x01);

/// One AES-256-CBC encryption of the input with raw EVP calls; returns the
/// number of bytes written to `out` (which has room for one more block).
std::size_t rawEncrypt(const EVP_CIPHER* cipher, std::uint8_t* out) {
    const auto& in = input();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(ctx, cipher, kKey32.data(), kIV.data(), nullptr);
    int n = 0;
    int m = 0;
    EVP_EncryptUpdate(ctx, out, &n, in.data(), static_cast<int>(in.size()));
    EVP_EncryptFinal_ex(ctx, out + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    return static_cast<std::size_t>(n + m);
}

// The baseline: each encryption into a fresh buffer the caller keeps.
void AES256CBC_RawEVP(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    for (auto _ : state) {
        std::vector<std::uint8_t> out(input().size() + 16);
        out.resize(rawEncrypt(cipher, out.data()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

// The floor: every encryption into the same buffer, allocated once.
void AES256CBC_RawEVPReusedBufferFloor(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    std::vector<std::uint8_t> out(input().size() + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawEncrypt(cipher, out.data()));
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

void AES256CBC_Encryption(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        auto out = cryptalis::Encryption::encrypt(in, kKey32, kIV, cryptalis::Encryption::Algorithm::AES256,
                                                  cryptalis::Encryption::Options::PKCS7);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

/// One HMAC-SHA-256 of the input with raw EVP calls into `out`; returns its length.
std::size_t rawHMAC(EVP_MAC* mac, unsigned char (&out)[32]) {
    const auto& in = input();
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
                           OSSL_PARAM_construct_end()};
    EVP_MAC_init(ctx, kKey32.data(), kKey32.size(), params);
    EVP_MAC_update(ctx, in.data(), in.size());
    std::size_t length = 0;
    EVP_MAC_final(ctx, out, &length, sizeof out);
    EVP_MAC_CTX_free(ctx);
    return length;
}

void HMACSHA256_RawEVP(benchmark::State& state) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    unsigned char out[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawHMAC(mac, out));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    EVP_MAC_free(mac);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

void HMACSHA256_HMAC(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        auto out = cryptalis::HMAC::authenticate(in, kKey32, cryptalis::HMAC::Algorithm::SHA256);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input().size()));
}

// The wrapper and its baseline in turns (bench/Paired.hpp): "ratio" is the
// median of the pairs' wrapper/raw times (the target: at most 1.05).
void AES256CBC_EncryptionOverRawEVP(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    const auto& in = input();
    const std::size_t expected = (in.size() / 16 + 1) * 16;
    bench::runPaired(
        state,
        [&] {
            std::size_t written = 0;
            const double seconds = bench::secondsOf([&] {
                auto out = cryptalis::Encryption::encrypt(in, kKey32, kIV, cryptalis::Encryption::Algorithm::AES256,
                                                          cryptalis::Encryption::Options::PKCS7);
                written = out ? out->size() : 0;
                benchmark::DoNotOptimize(out);
            });
            return written == expected ? seconds : -1.0;
        },
        [&] {
            std::size_t written = 0;
            const double seconds = bench::secondsOf([&] {
                std::vector<std::uint8_t> out(in.size() + 16);
                out.resize(rawEncrypt(cipher, out.data()));
                written = out.size();
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            });
            return written == expected ? seconds : -1.0;
        });
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size() * 2));
}

void HMACSHA256_HMACOverRawEVP(benchmark::State& state) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    const auto& in = input();
    bench::runPaired(
        state,
        [&] {
            std::size_t length = 0;
            const double seconds = bench::secondsOf([&] {
                auto out = cryptalis::HMAC::authenticate(in, kKey32, cryptalis::HMAC::Algorithm::SHA256);
                length = out.size();
                benchmark::DoNotOptimize(out);
            });
            return length == 32 ? seconds : -1.0;
        },
        [&] {
            std::size_t length = 0;
            const double seconds = bench::secondsOf([&] {
                unsigned char out[32];
                length = rawHMAC(mac, out);
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
            });
            return length == 32 ? seconds : -1.0;
        });
    EVP_MAC_free(mac);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size() * 2));
}

const bench::Registration registration([] {
    const auto timing = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); };
    timing(benchmark::RegisterBenchmark("AES256CBC_RawEVP", AES256CBC_RawEVP));
    timing(benchmark::RegisterBenchmark("AES256CBC_RawEVPReusedBufferFloor", AES256CBC_RawEVPReusedBufferFloor));
    timing(benchmark::RegisterBenchmark("AES256CBC_Encryption", AES256CBC_Encryption));
    timing(benchmark::RegisterBenchmark("HMACSHA256_RawEVP", HMACSHA256_RawEVP));
    timing(benchmark::RegisterBenchmark("HMACSHA256_HMAC", HMACSHA256_HMAC));
    benchmark::RegisterBenchmark("AES256CBC_EncryptionOverRawEVP", AES256CBC_EncryptionOverRawEVP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(15);
    benchmark::RegisterBenchmark("HMACSHA256_HMACOverRawEVP", HMACSHA256_HMACOverRawEVP)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(15);
});

}  // namespace
