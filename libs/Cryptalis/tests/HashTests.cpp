/*
 * Checks the hash functions against published digests for SHA-2 and MD5. Each case is also run
 * through the length table and through the function object for its algorithm, so the three ways of
 * naming an algorithm must agree.
 */
#include <gtest/gtest.h>

#include "Cryptalis/Hash.hpp"
#include "TestBytes.hpp"

using cryptalis::Hash;
using cryptalis::test::bytesOf;
using cryptalis::test::hexOf;

// FIPS 180-4 examples (and the empty message) and RFC 1321's test suite.
TEST(Hash, MatchesPublishedDigests) {
    // The digest is lower-case hex, the form that hexOf is compared with.
    struct Case {
        Hash::Algorithm algorithm;
        std::string message;
        const char* digest;
    };
    // Beside the empty message and short ones, the long messages force a second block. The 56-byte
    // one for SHA-256 does not fit with its padding: 56 + 1 + 8 = 65 bytes, over the block of 64.
    // For SHA-512 it is 112 + 1 + 16 = 129, over 128. The 80-byte MD5 message is longer than a
    // block by itself.
    const Case cases[] = {
        {Hash::Algorithm::SHA224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {Hash::Algorithm::SHA224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {Hash::Algorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Hash::Algorithm::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Hash::Algorithm::SHA256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Hash::Algorithm::SHA384, "",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {Hash::Algorithm::SHA384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {Hash::Algorithm::SHA512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
         "63b931bd47417a81a538327af927da3e"},
        {Hash::Algorithm::SHA512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         "454d4423643ce80e2a9ac94fa54ca49f"},
        {Hash::Algorithm::SHA512,
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
         "opqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433a"
         "c7d329eeb6dd26545e96e55b874be909"},
        {Hash::Algorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {Hash::Algorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {Hash::Algorithm::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {Hash::Algorithm::MD5,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        // The trace shows the message only; the algorithm has to be told from the expected digest,
        // as several cases share a message.
        SCOPED_TRACE(c.message);
        const auto digest = Hash::digest(bytesOf(c.message), c.algorithm);
        EXPECT_EQ(hexOf(digest), c.digest);
        EXPECT_EQ(digest.size(), Hash::digestLength(c.algorithm));
        // The function returned is called at once and must give the same digest as the direct
        // call.
        EXPECT_EQ(Hash::digestFunction(c.algorithm)(bytesOf(c.message)), digest);
    }
}
