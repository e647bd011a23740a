/*
 * Unpacks one compressed run of bytes into an output whose size the caller already knows, and
 * reports output that comes up short as an error. Decompressor::make parses the method's property
 * bytes once; unpack then picks the helper for the stored method and can be called again for the
 * next input. The helpers keep nothing between calls, while zstd reuses one library context owned
 * by the object, so two unpack calls must not overlap. After a failure the output may be partly
 * written. The sha1 function serves the purge check here and the header checks in image.cpp.
 */
#include "kovo_assets/gamecube/gcn/compression.hpp"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <limits>
#include <lzma.h>
#include <zstd.h>

#include "kovo_assets/io/bytes.hpp"

#include <openssl/evp.h>

namespace kovo_assets::gcn::detail {

namespace {

// Lower bound of the cap that lzma() puts on the dictionary: a 24-byte output caps it at 4096
// bytes, not at 24.
constexpr std::uint32_t kLzmaMinDictionary = 4096;

const char* method_name(Method m) {
  switch (m) {
    case Method::None:
      return "stored";
    case Method::Purge:
      return "purge";
    case Method::Bzip2:
      return "bzip2";
    case Method::Lzma:
      return "LZMA";
    case Method::Lzma2:
      return "LZMA2";
    case Method::Zstd:
      return "zstd";
  }
  return "unknown";
}

tl::unexpected<Error> ends_early(Method m, std::size_t want) {
  return fault("{} data ends before {} bytes", method_name(m), want);
}
tl::unexpected<Error> runs_past(Method m, std::size_t want) {
  return fault("{} data runs past {} bytes", method_name(m), want);
}

Result<void> stored(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // Tested before the copy because std::copy is given no length for the output and would run past
  // a shorter one.
  if (in.size() != out.size())
    return fault("stored group of {} bytes where {} were expected", in.size(), out.size());
  std::copy(in.begin(), in.end(), out.begin());
  return {};
}

Result<void> purge(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  if (in.size() < 20) return fault("purge data of {} bytes has no hash", in.size());
  // Segments stop where the hash begins. An input of exactly 20 bytes gives end = 0, so no segment
  // is read and the output is all zeros.
  const std::size_t end = in.size() - 20;
  const std::array<std::uint8_t, 20> hash = sha1(in.first(end));
  if (!std::equal(hash.begin(), hash.end(), in.begin() + static_cast<std::ptrdiff_t>(end))) {
    return fault("purge data fails its hash");
  }
  // The loop never visits the gaps between segments, so their zeros have to be in place before the
  // first copy.
  std::fill(out.begin(), out.end(), 0);
  std::size_t at = 0;
  std::uint64_t filled = 0;
  while (at < end) {
    // The loop keeps at <= end, so end - at cannot wrap; the checks below are written as
    // subtractions for the same reason.
    if (end - at < 8) return fault("purge segment header cut short at {:#x}", at);
    const std::uint64_t offset = bytes::load_u32_be(in.data() + at);
    const std::uint64_t size = bytes::load_u32_be(in.data() + at + 4);
    at += 8;
    // filled is the end of the previous segment. After a segment 0x10+0x20 it is 0x30: a next
    // offset of 0x30 is accepted, 0x2F is refused as going backwards. Both values are 64-bit, so
    // the sum of two 32-bit fields cannot wrap.
    if (offset < filled || offset + size > out.size()) {
      return fault("purge segment {:#x}+{:#x} out of order or past {:#x}", offset, size, out.size());
    }
    if (size > end - at) return fault("purge segment of {:#x} bytes cut short", size);
    if (size != 0) std::memcpy(out.data() + offset, in.data() + at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    filled = offset + size;
  }
  return {};
}

Result<void> bzip2(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // Zeroed allocator fields make the library use its own default allocation.
  bz_stream s{};
  // Once this succeeds there must be no return before BZ2_bzDecompressEnd, which releases the
  // decoder's memory.
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return fault("bzip2 decoder cannot start");
  std::size_t in_done = 0, out_done = 0;
  int rc = BZ_OK;
  while (out_done < out.size()) {
    // The library counts in unsigned int: feed both sides in pieces it can count.
    const std::size_t in_step = std::min<std::size_t>(in.size() - in_done, 1u << 30);
    const std::size_t out_step = std::min<std::size_t>(out.size() - out_done, 1u << 30);
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data() + in_done));
    s.avail_in = static_cast<unsigned>(in_step);
    s.next_out = reinterpret_cast<char*>(out.data() + out_done);
    s.avail_out = static_cast<unsigned>(out_step);
    rc = BZ2_bzDecompress(&s);
    // The library lowers avail_in and avail_out by what it used, so a step of 1000 with 200 left
    // means 800 bytes were consumed.
    in_done += in_step - s.avail_in;
    out_done += out_step - s.avail_out;
    if (rc != BZ_OK) break;
    if (s.avail_in == in_step && s.avail_out == out_step) break;  // no progress: the input is spent
  }
  // A full output must also be the stream's end: one byte more is data past the group.
  bool more = false;
  // BZ_OK with a full output means the end of the stream has not been seen yet. The decoder may
  // still have to read closing checksums that yield no output, so it gets one spare byte of room
  // and runs until the stream ends, the spare byte is written or no input is consumed.
  while (rc == BZ_OK && out_done == out.size() && in_done < in.size()) {
    char extra = 0;
    const std::size_t in_step = std::min<std::size_t>(in.size() - in_done, 1u << 30);
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data() + in_done));
    s.avail_in = static_cast<unsigned>(in_step);
    s.next_out = &extra;
    s.avail_out = 1;
    rc = BZ2_bzDecompress(&s);
    in_done += in_step - s.avail_in;
    more = s.avail_out == 0;
    if (more || s.avail_in == in_step) break;
  }
  BZ2_bzDecompressEnd(&s);
  if (rc != BZ_OK && rc != BZ_STREAM_END) return fault("bzip2 data is damaged ({})", rc);
  if (out_done < out.size()) return ends_early(Method::Bzip2, out.size());
  if (more) return runs_past(Method::Bzip2, out.size());
  return {};
}

Result<void> lzma(Method method, std::uint32_t dictionary, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb,
                  std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  lzma_options_lzma options{};
  // No match reaches further back than the output is long.
  const std::uint64_t longest = std::max<std::uint64_t>(out.size(), kLzmaMinDictionary);
  // A declared dictionary of 64 MiB with a 2 MiB output is cut to 2 MiB, which bounds what the
  // decoder allocates for it.
  options.dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(dictionary, longest));
  options.lc = lc;
  options.lp = lp;
  options.pb = pb;
  // The raw decoder expects no container header, so the filter and its settings have to be
  // supplied here.
  lzma_filter filters[2] = {{method == Method::Lzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK)
    return fault("{} properties not accepted", method_name(method));
  s.next_in = in.data();
  s.avail_in = in.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  lzma_ret rc = LZMA_OK;
  while (s.avail_out > 0) {
    const std::size_t before_in = s.avail_in, before_out = s.avail_out;
    rc = lzma_code(&s, LZMA_RUN);
    if (rc != LZMA_OK) break;
    // liblzma still answers LZMA_OK to a first call without progress and LZMA_BUF_ERROR to the
    // next. Stopping here lets spent input be reported as ending early instead of as damage.
    if (s.avail_in == before_in && s.avail_out == before_out) break;
  }
  // Taken now because the probe below points next_out and avail_out at its spare byte.
  const std::size_t done = out.size() - s.avail_out;
  // A full output must also be the stream's end: one byte more is data past the group.
  bool more = false;
  while (rc == LZMA_OK && done == out.size() && s.avail_in > 0) {
    std::uint8_t extra = 0;
    const std::size_t before_in = s.avail_in;
    s.next_out = &extra;
    s.avail_out = 1;
    rc = lzma_code(&s, LZMA_RUN);
    more = s.avail_out == 0;
    if (more || s.avail_in == before_in) break;
  }
  lzma_end(&s);
  if (rc != LZMA_OK && rc != LZMA_STREAM_END)
    return fault("{} data is damaged ({})", method_name(method), static_cast<int>(rc));
  if (done < out.size()) return ends_early(method, out.size());
  if (more) return runs_past(method, out.size());
  return {};
}

}  // namespace

// Owns the zstd context. ZSTD_freeDCtx accepts null, so a failed creation in make needs no special
// cleanup.
struct Decompressor::Zstd {
  ZSTD_DCtx* context = nullptr;
  ~Zstd() { ZSTD_freeDCtx(context); }
};

Decompressor::Decompressor(Method method, std::uint32_t dictionary, std::uint8_t lc, std::uint8_t lp,
                           std::uint8_t pb)
    : method_(method), dictionary_(dictionary), lc_(lc), lp_(lp), pb_(pb) {}
// Defaulted here and not in the header because unique_ptr needs the complete Zstd type to destroy
// it. A moved-from zstd object has lost its context and must not unpack.
Decompressor::Decompressor(Decompressor&&) noexcept = default;
Decompressor& Decompressor::operator=(Decompressor&&) noexcept = default;
Decompressor::~Decompressor() = default;

Result<Decompressor> Decompressor::make(Method method, std::span<const std::uint8_t> properties) {
  switch (method) {
    case Method::None:
    case Method::Purge:
    case Method::Bzip2:
      return Decompressor(method, 0, 0, 0, 0);
    case Method::Zstd: {
      Decompressor d(method, 0, 0, 0, 0);
      d.zstd_ = std::make_unique<Zstd>();
      d.zstd_->context = ZSTD_createDCtx();
      if (d.zstd_->context == nullptr) return fault("zstd decoder cannot start");
      return d;
    }
    case Method::Lzma: {
      if (properties.size() != 5 || properties[0] >= 9 * 5 * 5) return fault("LZMA properties not accepted");
      std::uint32_t d = properties[0];
      // The byte packs (pb * 5 + lp) * 9 + lc. For 93: lc = 93 % 9 = 3, the quotient 10 gives pb =
      // 10 / 5 = 2 and lp = 10 % 5 = 0.
      const auto lc = static_cast<std::uint8_t>(d % 9);
      d /= 9;
      const auto pb = static_cast<std::uint8_t>(d / 5);
      const auto lp = static_cast<std::uint8_t>(d % 5);
      // liblzma supports lc + lp up to 4, so larger sums are refused here rather than at the first
      // group.
      if (lc + lp > 4) return fault("LZMA properties not accepted");
      return Decompressor(method, bytes::load_u32_le(properties.data() + 1), lc, lp, pb);
    }
    case Method::Lzma2: {
      if (properties.size() != 1 || properties[0] > 40) return fault("LZMA2 properties not accepted");
      const std::uint32_t p = properties[0];
      // Sizes alternate between 2 and 3 times a power of two: p = 24 gives 2 << 23 = 16 MiB, p =
      // 25 gives 3 << 23 = 24 MiB. For p = 40 the shift would leave 32 bits, hence the special
      // case. The zeros passed for lc, lp and pb are fine because LZMA2 chunks carry their own.
      const std::uint32_t dictionary = p == 40 ? 0xFFFFFFFFu : (2u | (p & 1u)) << (p / 2 + 11);
      return Decompressor(method, dictionary, 0, 0, 0);
    }
  }
  return fault("compression method {} unknown", static_cast<std::uint32_t>(method));
}

Result<void> Decompressor::unpack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  switch (method_) {
    case Method::None:
      return stored(in, out);
    case Method::Purge:
      return purge(in, out);
    case Method::Bzip2:
      return bzip2(in, out);
    case Method::Lzma:
    case Method::Lzma2:
      return lzma(method_, dictionary_, lc_, lp_, pb_, in, out);
    case Method::Zstd: {
      const std::size_t got =
          ZSTD_decompressDCtx(zstd_->context, out.data(), out.size(), in.data(), in.size());
      if (ZSTD_isError(got)) return fault("zstd data is damaged ({})", ZSTD_getErrorName(got));
      // Too much data already shows up as a zstd error, since the library is told the output's
      // capacity; what remains here is a short result.
      if (got != out.size()) return ends_early(method_, out.size());
      return {};
    }
  }
  return fault("compression method {} unknown", static_cast<std::uint32_t>(method_));
}

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 20> out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha1(), nullptr);
  return out;
}

}  // namespace kovo_assets::gcn::detail
