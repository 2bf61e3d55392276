#pragma once
// SHA-256, fed piece by piece, for checking downloads against a published digest.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelto {

class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits. Ends the hashing: call once.
    std::string hex_digest();

private:
    void block(const unsigned char* data);
    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace kelto
