// The lesson referee's view of a running World (career::school::Match): the World answers the six
// lesson questions itself (`front_kind` .. `between`, world/lessons.cpp); this view adds the match
// values the referee reads and turns the World's records into the codes the lessons test by
// number. It keeps a reference to the World and nothing else, so the match driver builds one per
// tick, takes `Before` from it before the step and hands it to `Run::advance` after:
//
//   const school::Before before(LessonView(world));
//   world.step(inputs);
//   run.pages_seen = ...;
//   const std::uint8_t outcome = run.advance(lesson, before, LessonView(world));
//
// Player indices past the World's players are a broken invariant, as in the World's own answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/career/lesson_referee.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

class LessonView {
 public:
  explicit LessonView(const World& world) : w_(world) {}

  // The six lesson questions, answered by the World.
  [[nodiscard]] std::uint8_t front_kind(std::size_t i) const { return w_.front_kind(i); }
  [[nodiscard]] std::uint32_t pad() const { return w_.pad(); }
  [[nodiscard]] std::uint16_t bits(std::size_t i) const { return w_.bits(i); }
  [[nodiscard]] bool down(std::size_t i) const { return w_.down(i); }
  [[nodiscard]] float hoop_dist(std::size_t i) const { return w_.hoop_dist(i); }
  [[nodiscard]] float between(std::size_t a, std::size_t b) const { return w_.between(a, b); }

  // The match values.
  [[nodiscard]] std::size_t player_count() const { return w_.players.size(); }
  [[nodiscard]] bool person(std::size_t i) const;
  [[nodiscard]] std::size_t team(std::size_t i) const;
  [[nodiscard]] std::uint64_t tick() const { return w_.tick; }
  [[nodiscard]] bool inbound_pending() const;
  [[nodiscard]] bool staged() const { return w_.staged.sequence.has_value(); }
  [[nodiscard]] std::uint8_t phase_state() const;
  [[nodiscard]] std::int32_t side() const { return w_.phase.side; }
  [[nodiscard]] std::optional<std::size_t> holder() const { return w_.ball.holder(); }
  [[nodiscard]] career::school::Flight flight() const;
  [[nodiscard]] std::uint8_t native_ball_state() const;
  [[nodiscard]] std::optional<float> shot_clock() const;
  [[nodiscard]] float meter(std::size_t team) const;
  [[nodiscard]] float turbo(std::size_t pool) const;
  [[nodiscard]] career::school::Action action(std::size_t i) const;
  [[nodiscard]] bool on_court(std::size_t i) const;
  [[nodiscard]] std::array<float, 2> at(std::size_t i) const;
  [[nodiscard]] std::array<float, 2> hoop() const;
  [[nodiscard]] bool advanced_move(std::size_t i) const;
  [[nodiscard]] bool can_dunk(std::size_t i) const;
  [[nodiscard]] std::span<const Event> events() const { return w_.events; }

 private:
  const World& w_;
};

static_assert(career::school::Match<LessonView>);

}  // namespace kovo_sim
