/*
 * Builds staged script banks as little-endian bytes. Each record call appends a 12-byte head and a
 * payload to one growing body and raises the record count, without checking the frame against the
 * script's length. build() puts a 20-byte header in front of that body, and staged_bank() joins
 * the built scripts with no padding or index between them.
 */
#include "testkit/motion/staged_writer.hpp"

#include <bit>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

namespace {

void head(std::vector<std::uint8_t>& out, std::uint32_t kind, std::uint32_t frame, std::uint32_t parameter) {
  Writer w;
  w.u32_le(kind).u32_le(frame).u32_le(parameter);
  out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

void append(std::vector<std::uint8_t>& out, const Writer& w) {
  out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

}  // namespace

// The payload is 52 bytes: position at 0, slot at 12, the constant 256 at 14, animation at 18,
// facing at 30. With its head a record takes 64 bytes, and changing any fill shifts every later
// field.
StagedScript& StagedScript::actor(std::uint32_t frame, std::array<float, 3> position, std::uint16_t slot,
                                  std::uint16_t animation, std::int16_t facing, std::uint32_t parameter) {
  head(body_, 0, frame, parameter);
  Writer w;
  for (float v : position) w.f32_le(v);
  w.u16_le(slot).u16_le(256).u16_le(0).u16_le(animation);
  w.fill(8).fill(2);
  // The cast keeps the two's complement bits: a facing of -90 is written as 65446, bytes A6 FF.
  w.u16_le(static_cast<std::uint16_t>(facing)).u16_le(0).fill(2).fill(16);
  append(body_, w);
  ++records_;
  return *this;
}

StagedScript& StagedScript::command(std::uint32_t frame, std::uint16_t id, std::uint8_t command_kind,
                                    std::optional<std::array<std::uint8_t, 36>> raw) {
  head(body_, 1, frame, 0);
  std::array<std::uint8_t, 36> p = raw.value_or(std::array<std::uint8_t, 36>{});
  // Set after the copy of `raw`, so the arguments win over its bytes 0, 1 and 33.
  p[0] = static_cast<std::uint8_t>(id);
  p[1] = static_cast<std::uint8_t>(id >> 8);
  p[33] = command_kind;
  body_.insert(body_.end(), p.begin(), p.end());
  ++records_;
  return *this;
}

StagedScript& StagedScript::sound(std::uint32_t frame, std::uint16_t id, std::array<float, 3> position,
                                  std::uint32_t value, std::uint32_t param_a, std::uint32_t param_b) {
  // The fields add up to exactly 36 bytes (8 + 12 + 12 + 4); a longer layout would make the copy
  // below overrun `raw`. Kind 2 lands at byte 33, inside the last fill, and command() counts the
  // record.
  Writer w;
  w.u16_le(id).fill(6).u32_le(param_a).u32_le(param_b).u32_le(value);
  for (float v : position) w.f32_le(v);
  w.fill(4);
  std::array<std::uint8_t, 36> raw{};
  std::copy(w.bytes().begin(), w.bytes().end(), raw.begin());
  return command(frame, id, 2, raw);
}

StagedScript& StagedScript::effect(std::uint32_t frame, std::array<float, 6> channels,
                                   std::array<std::int32_t, 4> color, std::uint8_t layer,
                                   std::uint8_t blend) {
  head(body_, 2, frame, 0);
  Writer w;
  for (float v : channels) w.f32_le(v);
  for (std::int32_t v : color) w.u32_le(static_cast<std::uint32_t>(v));
  w.u16_le(0).fill(2).u8(layer).u8(blend).u16_le(0);
  append(body_, w);
  ++records_;
  return *this;
}

StagedScript& StagedScript::camera(std::uint32_t frame, std::array<float, 8> values, std::uint8_t camera_id,
                                   std::uint8_t keep, std::uint16_t word_32) {
  head(body_, 3, frame, 0);
  Writer w;
  for (float v : values) w.f32_le(v);
  // After 32 bytes of floats the word sits at 32, `keep` at 34 and the camera id at 36, for a
  // 40-byte payload.
  w.u16_le(word_32).u8(keep).u8(0x35).u8(camera_id).u8(0x37).u8(0x38).u8(0x39);
  append(body_, w);
  ++records_;
  return *this;
}

StagedScript& StagedScript::key(std::uint32_t frame, float value, float slope, std::uint16_t reference,
                                std::uint8_t channel, std::uint8_t mode) {
  head(body_, 4, frame, 0);
  Writer w;
  w.f32_le(value).f32_le(slope).u16_le(reference).u8(channel).u8(mode);
  append(body_, w);
  ++records_;
  return *this;
}

StagedScript& StagedScript::raw_record(std::uint32_t kind, std::uint32_t frame, std::uint32_t parameter,
                                       std::vector<std::uint8_t> payload) {
  head(body_, kind, frame, parameter);
  body_.insert(body_.end(), payload.begin(), payload.end());
  ++records_;
  return *this;
}

std::vector<std::uint8_t> StagedScript::build() const {
  // Header, records and trailing bytes together: a script of one key record is 20 + 24 = 44 bytes,
  // or 48 with trailing(4).
  const auto size = static_cast<std::uint32_t>(20 + body_.size() + trailing_);
  Writer w;
  w.u32_le(magic_)
      .u32_le(category_)
      .u32_le(frames_)
      .u32_le(size_.value_or(size))
      .u32_le(count_.value_or(records_));
  w.raw(body_).fill(trailing_);
  return w.bytes();
}

std::vector<std::uint8_t> staged_bank(const std::vector<StagedScript>& scripts) {
  std::vector<std::uint8_t> out;
  for (const StagedScript& s : scripts) {
    const auto b = s.build();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace kovo_testkit
