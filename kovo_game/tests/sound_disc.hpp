// A small disc of the audio front end's files for the music and commentary tests: front-end
// songs, the song list, a path song, and the speech files with one commentary bank whose lines
// are SCHl streams at multiples of 256 bytes of its data file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "kovo_assets/iso.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_game/setup.hpp"
#include "testkit/big_writer.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/locale_writer.hpp"
#include "testkit/sound_writer.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace sound_disc {

using Data = std::vector<std::uint8_t>;

// The commentary bank "PBP.hdr" holds lines 4, 8 and 12 of kind 5 and a ring of two; every commentary event
// has one branch choosing from kind 5 with full chance.
inline Data commentary_headers() {
  kovo_testkit::SpeechHeaderLayout bank;
  bank.kind = 5;
  bank.entries = {{4, {}}, {8, {}}, {12, {}}};
  bank.ring = {0xFF, 0xFF};
  return kovo_testkit::c0fb_container({{"PBP.hdr", kovo_testkit::speech_header(bank)}});
}

inline kovo_testkit::SpeechEventLayout commentary_event(std::uint16_t id, std::int8_t repeat_limit = 0) {
  kovo_testkit::SpeechEventLayout e;
  e.id = id;
  e.priority = 5;
  e.chance = 100;
  e.repeat_limit = repeat_limit;
  kovo_testkit::SpeechBranchLayout b;
  b.kind = 5;
  e.branches = {b};
  return e;
}

// The bank's data file: a 1008-sample mono stream at 1024 x n for n = 1..3.
inline Data commentary_data() {
  Data out;
  for (std::uint32_t n = 1; n <= 3; ++n) {
    out.resize(1024 * n, 0);
    const Data line = kovo_testkit::schl_stream(22050, 1, 36, 36, n);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

inline Data player_headers() {
  kovo_testkit::SpeechHeaderLayout voice;
  voice.kind = kovo_audio::speech::kOrdinaryLines;
  voice.key = 1;
  voice.entries = {{0, {}}, {57, {}}};
  return kovo_testkit::c0fb_container({{"P1.hdr", kovo_testkit::speech_header(voice)}});
}

struct SoundDisc {
  std::map<std::string, Data> files;

  SoundDisc() {
    for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"})
      files[std::string("/MUSIC/FE_MUSIC/") + name + ".ASF"] = kovo_testkit::schl_stream(22050, 1, 8, 4, 3);
    const std::string list = "// the songs\npathsong song1 1 \"First\" \"Band\" \"\"\r\n";
    files["/CSCRIPTS/PATHSONG.CFG"] = Data(list.begin(), list.end());
    files["/SPEECH/PLYRHDRS.BIG"] = player_headers();
    files["/SPEECH/SPCHHDRS.BIG"] = commentary_headers();
    std::vector<kovo_testkit::SpeechEventLayout> events;
    for (const std::uint16_t id : kovo_audio::speech::kCommentaryEvents)
      events.push_back(commentary_event(id));
    files["/SPEECH/COMNTARY.EVT"] = kovo_testkit::speech_events(events);
    files["/SPEECH/PLAYERS.EVT"] =
        kovo_testkit::speech_events({commentary_event(kovo_audio::speech::kPlayerEvent)});
    files["/SPEECH/SPCHDATS.BIG"] = kovo_testkit::BigWriter().add("PBP.dat", commentary_data()).build();
  }

  kovo_assets::iso::Iso iso() const {
    kovo_testkit::IsoBuilder b;
    b.add_folder("/MUSIC/FE_MUSIC");
    for (const auto& [path, bytes] : files) b.add_file(path, bytes);
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
    EXPECT_TRUE(iso) << iso.error();
    return std::move(*iso);
  }
  kovo_game::setup::Disc disc() const {
    kovo_game::setup::Disc d{iso(), {}, {}, {}, {}, {}, {}, {}, {}};
    return d;
  }
};

// Captures the log while it lives.
struct LogCapture {
  std::ostringstream text;
  LogCapture() { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(text)); }
  ~LogCapture() { engine::log::set_sink(nullptr); }
  std::string str() const { return text.str(); }
};

}  // namespace sound_disc
