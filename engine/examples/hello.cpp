// Opens a window, shows a picture and a caption, and plays a tone: the device layer at work.
//
//   engine_example_hello            until Esc or the window is closed
//   engine_example_hello 120 out.png   120 frames, then a screenshot to out.png and exit
//
// Space plays the tone again; a pad's South button does too, and makes the pad rumble.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/app/app.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/devices.hpp"

namespace {

// The state the systems share as a resource. main fills frames and shot from the command line,
// setup stores the tone's handle at startup, keys plays that handle again on a press, and
// countdown runs frames down to the screenshot and the exit.
struct Demo {
  engine::Handle<engine::PcmSound> tone;
  long frames = -1;  // frames left before the screenshot, -1: run until closed
  std::string shot;
};

// A colour wheel in a rounded frame, 256 x 192.
engine::Image picture() {
  engine::Image img = engine::Image::filled(256, 192, 0, 0, 0);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      // Distances are in units of the wheel's radius, 96 pixels, with the centre at (128, 96): the
      // wheel touches the top edge, where y = 0 gives dy = -1, and leaves a margin at the sides.
      double dx = (x - 128.0) / 96.0, dy = (y - 96.0) / 96.0;
      double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      std::uint8_t* p = img.pixel(x, y);
      if (r > 1.0) {
        // Squares of 16 pixels, light where the sum of column and row is even.
        p[0] = p[1] = p[2] = ((x / 16 + y / 16) % 2) ? 40 : 70;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        // The channels peak a third of a turn apart, and r blends from white at the centre to the
        // full hue at the rim. At angle 0 and r = 1, red is 255 while green and blue have v =
        // 0.25, so 63.
        double v = 0.5 + 0.5 * std::cos(a - c * 2.0 * std::numbers::pi / 3.0);
        p[c] = static_cast<std::uint8_t>(255.0 * (v * r + (1.0 - r)));
      }
    }
  }
  return img;
}

// One and a half seconds of A (440 Hz) that fades out.
engine::PcmSound tone() {
  std::vector<std::int16_t> samples(72000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double t = static_cast<double>(i) / 48000.0;
    // Falls in a straight line from 1 to 1/72000 at the last sample, so the tone ends near zero
    // rather than with a click.
    double fade = 1.0 - static_cast<double>(i) / static_cast<double>(samples.size());
    samples[i] = static_cast<std::int16_t>(12000.0 * fade * std::sin(2.0 * std::numbers::pi * 440.0 * t));
  }
  return engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(std::move(samples)), 48000, 1};
}

void setup(engine::Commands commands, engine::ResMut<engine::Assets<engine::Image>> images,
           engine::ResMut<engine::Assets<engine::PcmSound>> sounds, engine::ResMut<Demo> demo) {
  commands.spawn(engine::Camera{}, engine::Camera2d{});
  commands.spawn(engine::Node::frame(64, 48, 576, 432), engine::ImageNode{images->add(picture())});
  commands.spawn(engine::Node{engine::Val::px(16), engine::Val::px(16), {}, {}},
                 engine::TextNode{"kovo engine: Space plays the tone, Esc quits", 18.0f,
                                  engine::Color::white(), 6.0f, engine::Color::srgba(0, 0, 0, 0.6f)},
                 engine::GlobalZIndex{1});
  demo->tone = sounds->add(tone());
  // The bare 1.0f becomes PlaybackSettings in its default mode, Despawn, so the entity goes once
  // the tone has played.
  commands.spawn(engine::PcmPlayer{demo->tone, 1.0f});
}

void keys(engine::Commands commands, engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
          engine::Query<engine::Entity, const engine::Gamepad&> pads, engine::Res<Demo> demo,
          engine::MessageWriter<engine::GamepadRumbleRequest> rumble,
          engine::MessageWriter<engine::AppExit> exit) {
  if (keys->just_pressed(engine::KeyCode::Escape)) exit.write(engine::AppExit::success());
  // Space and several pads pressed in one frame still start a single tone, though each pad
  // rumbles.
  bool play = keys->just_pressed(engine::KeyCode::Space);
  for (auto [e, pad] : pads) {
    if (pad.just_pressed(engine::GamepadButton::South)) {
      play = true;
      rumble.write(engine::GamepadRumbleRequest::add(e, 0.7f, 0.4f, std::chrono::milliseconds(250)));
    }
  }
  if (play) commands.spawn(engine::PcmPlayer{demo->tone, 1.0f});
}

void announce(engine::MessageReader<engine::GamepadConnectionEvent> pads) {
  for (const auto& p : pads.read()) {
    std::printf("%s %s\n", p.connected() ? "pad connected:" : "pad disconnected", p.name.c_str());
  }
}

void countdown(engine::Commands commands, engine::ResMut<Demo> demo,
               engine::MessageWriter<engine::AppExit> exit, engine::Local<bool> asked) {
  if (demo->frames < 0) return;
  if (demo->frames > 0) {
    --demo->frames;
    return;
  }
  // The exit comes one update after the request. With 120 frames, updates 1 to 120 count down, 121
  // asks for the screenshot and 122 exits.
  if (*asked) {
    exit.write(engine::AppExit::success());
    return;
  }
  *asked = true;
  commands.spawn(engine::Screenshot::primary_window().then(engine::save_to_disk(demo->shot)));
}

}  // namespace

int main(int argc, char** argv) {
  engine::App app;
  Demo demo;
  // With a single argument both are left alone, and frames stays -1.
  if (argc >= 3) {
    demo.frames = std::stol(argv[1]);
    demo.shot = argv[2];
  }
  engine::Window window;
  window.title = "kovo engine";
  window.resolution = engine::WindowResolution::logical(960, 720);
  app.add_plugin(engine::sdl::DefaultPlugins{engine::WindowPlugin{window}});
  app.insert_resource(engine::ClearColor{engine::Color::srgb_u8(24, 28, 40)});
  // Moved from here on, so the arguments must be read into it before this.
  app.insert_resource(std::move(demo));
  app.add_systems(engine::Startup, setup);
  app.add_systems(engine::Update, engine::group(keys, announce, countdown));
  return app.run();
}
