// A small disc of the audio front end's files for the music and commentary tests: three front-end
// songs, the song list, and the test kit's sample speech files (sample_speech_files), whose one
// commentary bank's lines are SCHl streams at multiples of 1024 bytes of its data file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_game/data/setup.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace sound_disc {

using Data = std::vector<std::uint8_t>;

struct SoundDisc {
  std::map<std::string, Data> files;

  SoundDisc() : files(kovo_testkit::sample_speech_files()) {
    for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"})
      files[std::string("/MUSIC/FE_MUSIC/") + name + ".ASF"] = kovo_testkit::schl_stream(22050, 1, 8, 4, 3);
    const std::string list = "// the songs\npathsong song1 1 \"First\" \"Band\" \"\"\r\n";
    files["/CSCRIPTS/PATHSONG.CFG"] = Data(list.begin(), list.end());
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
    kovo_game::setup::Disc d{iso(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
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
