// FNV-1a over whole 512-byte stretches with the AVX-512 units, the same value as the byte loop.
//
// The hash's one chain of multiplications is the slow part of a long input: each byte waits for
// the product before it. Its low byte, though, follows a chain of its own (the prime is odd, so
// the product's low byte depends only on the low bytes), and given those low bytes the 64-bit
// value is a sum of independent products: with l the state's low byte before a byte b and
// v = l ^ b, the state goes from h to (h - l + v) * prime, so over a stretch of n bytes
//   h' = h * prime^n + sum of (v - l) * prime^(n - i).
// The low bytes' chain is worked out bit plane by bit plane (bit k of the next low byte is bit k
// of v ^ the parity of lower bits and carries of v * 0xb3), 512 bytes at a time: eight blocks of
// 64 bytes, one block per 64-bit lane, the planes' prefix XORs handing each block's last bits to
// the next. Up to eight stretches go side by side, bit by bit: a bit's chain over a stretch needs
// only the lower bits, and hands the next stretch a single bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovo_sim::snapshot::detail {

// Whether this machine has the instructions (AVX-512 F/BW/DQ/VL/VBMI/VNNI, GFNI and carry-less
// multiplication); asked once.
[[nodiscard]] bool fnv1a64_planes_available() noexcept;

// Hashes the longest run of whole 512-byte stretches from `bytes` into `h` and returns how many
// bytes it took (0 when the machine lacks the instructions); the caller hashes the rest.
[[nodiscard]] std::size_t fnv1a64_planes(std::uint64_t& h, const std::uint8_t* bytes, std::size_t n) noexcept;

}  // namespace kovo_sim::snapshot::detail
