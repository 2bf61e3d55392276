/*
 * Checks SHA-256 digests against known values, and that feeding the text in pieces changes
 * nothing.
 */
#include "kelto-platform/sha256.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

// A `piece` of 0 feeds the text in one call; otherwise the last piece is whatever remains.
std::string digest(std::string_view text, std::size_t piece = 0) {
    Sha256 hash;
    if (piece == 0) {
        hash.update(text);
    } else {
        for (std::size_t at = 0; at < text.size(); at += piece) hash.update(text.substr(at, piece));
    }
    return hash.hex_digest();
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes need two 64-byte blocks, as the padding adds at least 9 more.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(digest(two_blocks), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(digest(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7);
    const auto whole = digest(text);
    // The sizes lie around the 64-byte block, so pieces end just before, on and just after its
    // edge.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) EXPECT_EQ(digest(text, piece), whole) << piece;
}

}  // namespace
}  // namespace kelto
