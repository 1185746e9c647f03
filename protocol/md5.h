// One-shot MD5 (RFC 1321) of a byte buffer: the digest behind the key text and every frame check.
// Works on the caller's buffer and one 64-byte block on the stack; allocates nothing.
#pragma once

#include <cstdint>

namespace protocol {

// Writes the 16-byte digest of data[0..length) to out.
void Md5Digest(std::uint8_t out[16], const std::uint8_t *data, std::uint32_t length);

// The MD5 compression function: folds one 64-byte block into the four state words.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

} // namespace protocol
