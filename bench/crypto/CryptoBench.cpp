// The crypto wrappers against raw OpenSSL EVP calls over the same 10 MB.
//
// The wrapper side is what callers of the module get: checked arguments and
// a fresh byte value per call. The raw baseline does the same work with EVP
// alone: the cipher fetched once, each encryption into a fresh output buffer
// (a std::vector sized for the padding, as any caller keeping the result
// needs). A third AES series, a floor and not a baseline, encrypts into one
// buffer allocated once, as `openssl speed -evp` does: it shows what the
// fresh buffer itself costs. After the run, the ratios of the median wall
// and CPU times are printed; the target is at most 1.05 over the baselines.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Reporter.hpp"

#include "Cryptalis/Encryption.hpp"
#include "Cryptalis/HMAC.hpp"

namespace {

constexpr std::size_t kSize = 10 * 1024 * 1024;

const std::vector<std::uint8_t>& input() {
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> d(kSize);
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
        std::vector<std::uint8_t> out(kSize + 16);
        out.resize(rawEncrypt(cipher, out.data()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// The floor: every encryption into the same buffer, allocated once.
void AES256CBC_RawEVPReusedBufferFloor(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    std::vector<std::uint8_t> out(kSize + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawEncrypt(cipher, out.data()));
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void AES256CBC_Encryption(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        auto out = cryptalis::Encryption::encrypt(in, kKey32, kIV, cryptalis::Encryption::Algorithm::AES256,
                                                  cryptalis::Encryption::Options::PKCS7);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void HMACSHA256_RawEVP(benchmark::State& state) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    const auto& in = input();
    unsigned char out[32];
    for (auto _ : state) {
        EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
            OSSL_PARAM_construct_end()};
        EVP_MAC_init(ctx, kKey32.data(), kKey32.size(), params);
        EVP_MAC_update(ctx, in.data(), in.size());
        std::size_t length = 0;
        EVP_MAC_final(ctx, out, &length, sizeof out);
        EVP_MAC_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    EVP_MAC_free(mac);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void HMACSHA256_HMAC(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        auto out = cryptalis::HMAC::authenticate(in, kKey32, cryptalis::HMAC::Algorithm::SHA256);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

/// Console output as usual, and the median time of each benchmark kept for
/// the ratios printed at the end.
class RatioReporter : public bench::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        bench::ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuMedians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> medians;
    std::map<std::string, double> cpuMedians;
};

}  // namespace

int main(int argc, char** argv) {
    input();
    const auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.5);
    };
    configure(benchmark::RegisterBenchmark("AES256CBC_RawEVP", AES256CBC_RawEVP));
    configure(benchmark::RegisterBenchmark("AES256CBC_RawEVPReusedBufferFloor", AES256CBC_RawEVPReusedBufferFloor));
    configure(benchmark::RegisterBenchmark("AES256CBC_Encryption", AES256CBC_Encryption));
    configure(benchmark::RegisterBenchmark("HMACSHA256_RawEVP", HMACSHA256_RawEVP));
    configure(benchmark::RegisterBenchmark("HMACSHA256_HMAC", HMACSHA256_HMAC));

    // Repetitions of the benchmarks run interleaved, so that a change in
    // machine load during the run affects raw and wrapper alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [&](const char* wrapper, const char* raw, const char* note) {
        const auto w = reporter.medians.find(wrapper);
        const auto r = reporter.medians.find(raw);
        if (w == reporter.medians.end() || r == reporter.medians.end() || r->second <= 0) return;
        // The CPU time beside the wall time: on a loaded machine the wall
        // time of single-threaded work mostly measures waiting for a core.
        std::printf("%s / %s = %.3f wall, %.3f cpu (%s)\n", wrapper, raw, w->second / r->second,
                    reporter.cpuMedians[wrapper] / reporter.cpuMedians[raw], note);
    };
    ratio("AES256CBC_Encryption", "AES256CBC_RawEVP", "baseline, target <= 1.05");
    ratio("HMACSHA256_HMAC", "HMACSHA256_RawEVP", "baseline, target <= 1.05");
    ratio("AES256CBC_Encryption", "AES256CBC_RawEVPReusedBufferFloor", "floor, not a target");
    return 0;
}
