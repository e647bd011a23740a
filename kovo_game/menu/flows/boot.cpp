/*
 * Shows the boot picture with its loading bar, then runs the dialog that loads the save, and at
 * last hands over to the title. On entering the screen, start loads the picture and notes the
 * time; after that run and draw go in turn on each update. run waits out the hold, opens the
 * dialog once and feeds it the keys, settle carries out on the save what the dialog asks for, and
 * draw shows whatever Boot and the card hold. Dropping the picture as the dialog opens is what
 * keeps the two from appearing together.
 */
#include "kovo_game/menu/flows/boot.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_render/picture/hires.hpp"

namespace kovo_game::boot {

namespace {

constexpr std::string_view kPicture = "/xldscrn.bin";
constexpr std::uint8_t kAutosave = 17;  // the options' autosave switch

// Straight line from (l0, a) to (l1, b). It does not clamp, so l has to lie between l0 and l1, and
// those two must differ.
float rises(float l, float l0, float l1, float a, float b) { return a + (b - a) * (l - l0) / (l1 - l0); }

}  // namespace

double hold_seconds(bool console_times) { return console_times ? kConsoleBoot : 1.0; }

// Stretches the real wait onto the console's boot time, so the bar passes the same stages whatever
// the hold: 0.5 s into a hold of 1 s gives half of kConsoleBoot, in hundredths. The hold must not
// be zero.
float console_hundredths(double since, double hold) {
  return static_cast<float>(100.0 * (since * kConsoleBoot / hold));
}

float bar_length(float l) {
  // Written as a negated test so that a NaN also gives an empty bar.
  if (!(l >= 244.0f)) return 0.0f;
  if (l < 251.0f) return rises(l, 244.0f, 251.0f, 0.0f, 1.12f);
  if (l < 416.0f) return 1.12f;
  if (l < 1254.0f) return rises(l, 416.0f, 1254.0f, 1.12f, 69.58f);
  if (l < 1257.0f) return 69.58f;
  return 146.0f;
}

std::optional<engine::Image> boot_image(const kovo_assets::ssh::Texture& picture) {
  const float x = static_cast<float>(picture.width) / 512.0f;
  // Both sides follow from the picture's width: 512 pixels give 320 x 240 and 1024 give 640 x 480.
  // Widths below 3 round a side down to 0 and are refused.
  const auto width = kovo_base::sat_cast<std::uint32_t>(std::floor(320.0f * x));
  const auto height = kovo_base::sat_cast<std::uint32_t>(std::floor(240.0f * x));
  if (width == 0 || height == 0) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  // Makes sure that the pixel data holds height full rows, which keeps the reads of the copy loop
  // inside it. A height of 0 skips the division and copies no rows.
  if (picture.height != 0 && picture.rgba.size() / picture.height < stride) return std::nullopt;
  // The image is sized by the picture's width alone, so a long thin picture (the disc's is
  // 512 pixels wide and some hundreds high) would ask for far more than it holds: 65535 x 1
  // pixels ask for about 5 GB. Such a shape is no boot picture; the boot screen goes on without.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const std::uint64_t held = std::uint64_t{picture.width} * picture.height;
  // Both limits must be passed before the picture is refused, so a small image is allowed whatever
  // its shape.
  if (pixels > kBootPixelsFloor && pixels > kBootPixelsPerPicturePixel * held) {
    engine::log::warn("boot", "the boot picture of {} x {} pixels would make a {} x {} image; none is shown",
                      picture.width, picture.height, width, height);
    return std::nullopt;
  }
  engine::Image image;
  image.width = width;
  image.height = height;
  // Rows below the end of a short picture stay transparent black; copied pixels are made opaque.
  // The copy takes the top left corner without scaling.
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const std::uint32_t rows = std::min(height, picture.height);
  const std::uint32_t cols = std::min(width, picture.width);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t c = 0; c < cols; ++c) {
      const std::uint8_t* from = picture.rgba.data() + y * stride + static_cast<std::size_t>(c) * 4;
      std::uint8_t* to = image.pixel(c, y);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  return image;
}

// Carries out the action the dialog left, then returns true on the one call that finds it finished
// and closes it.
bool settle(card::Card& card, story::Save& save) {
  card::Flow& flow = card.flow;
  // Taking the action out as it is read keeps it from being carried out again on the next frame.
  const std::uint8_t action = std::exchange(flow.action, card::kNoAction);
  if (action == card::kWrite) {
    save.store_now();
    if (!save.last_write_error) {
      flow.saved = true;
      flow.holds = card::Holds::Readable;
      flow.show(card::Shows::Saved);
    } else {
      flow.show(card::Shows::SaveFailed);
    }
  } else if (action == card::kRead) {
    // The save was read at start-up; the dialog only learns whether it is there.
    if (card::holds_of(save.path) != card::Holds::Readable) {
      flow.holds = card::Holds::Unreadable;
      flow.show(card::Shows::LoadFailed);
    } else {
      flow.loaded = true;
      flow.show(card::Shows::Loaded);
    }
  } else if (action == card::kNewStory) {
    // Only the story is replaced; this branch does not call store_now.
    save.story = story::Story{};
    (void)save.story.trophy_rewards();
  }
  if (flow.state != card::kFinished) return false;
  flow.state = card::kClosed;
  card.closed_this_frame = true;
  return true;
}

void start(engine::Commands commands, engine::ResMut<Boot> boot, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images, engine::Res<engine::RealTime> real,
           engine::Res<story::Save> save) {
  commands.spawn(engine::Camera{}, engine::Camera2d{}, engine::DespawnOnExit<Screen>{Screen::Boot});
  // Cleared first, so a sheet that cannot be read leaves no picture, and draw then shows no bar
  // either.
  boot->picture.reset();
  if (auto sheet = kovo_assets::fe::sheet(disc->iso, kPicture); sheet && !sheet->textures.empty()) {
    const auto swapped = kovo_render::hires::swap(sheet->textures[0]);
    if (auto image = boot_image(*swapped)) boot->picture = images->add(std::move(*image));
  }
  boot->start = real->elapsed_secs_f64();
  // Looked up once here for the dialog's opening; settle looks again when the dialog asks to read.
  boot->holds = card::holds_of(save->path);
  boot->dialog_started = false;
}

void run(engine::Res<engine::RealTime> real, engine::ResMut<Boot> boot, engine::ResMut<card::Card> card,
         menu::MenuInput input, engine::ResMut<story::Save> save, engine::OptRes<options::Options> options,
         engine::ResMut<engine::NextState<Screen>> next, engine::ResMut<transition::Transition> change) {
  const double now = real->elapsed_secs_f64();
  if (now - boot->start < hold_seconds(pace::ORIGINAL)) return;
  if (!boot->dialog_started) {
    boot->dialog_started = true;
    boot->picture.reset();
    card::Flow flow;
    flow.task = card::kLoadAtBoot;
    flow.holds = boot->holds;
    // Autosave counts as on when there are no options.
    flow.auto_save = options ? options->on(kAutosave) : true;
    flow.state = card::kRunning;
    flow.show(card::Shows::Checking);
    card->flow = flow;
  }
  // Cleared before settle, which may set it again on this same frame.
  card->closed_this_frame = false;
  // Once the dialog has closed, this keeps a further run from beginning the change to the title
  // twice.
  if (card->flow.state == card::kClosed) return;
  card->flow.keys(card::Presses{input.up(), input.down(), input.confirm()}, real->delta_secs_f64());
  if (!settle(*card, *save)) return;
  transition::ScreenChange to_title;
  to_title.from = 4;
  to_title.to = 99;
  change->begin(to_title, now);
  next->set(Screen::Menu);
}

void draw(engine::World& world, engine::Local<engine::Handle<engine::Image>> bar) {
  const Boot& boot = world.resource<Boot>();
  auto& images = world.resource<engine::Assets<engine::Image>>();
  const double now = world.resource<engine::RealTime>().elapsed_secs_f64();
  const double hold = hold_seconds(pace::ORIGINAL);
  // The same stretched clock as the bar's, in seconds; it drives the dialog's frame count.
  const double tc = (now - boot.start) * kConsoleBoot / hold;
  const float m = bar_length(console_hundredths(now - boot.start, hold));
  std::vector<look::Piece> pieces;
  if (boot.picture) {
    look::Piece picture;
    picture.rect = look::Rect{0.0f, 16.0f, 640.0f, 464.0f};
    picture.image = *boot.picture;
    picture.group = 2;
    pieces.push_back(picture);
    if (m > 0.0f) {
      // One white pixel, made on first use and kept between frames, is stretched over the bar's
      // rectangle and coloured by the tint.
      if (!*bar) *bar = images.add(engine::Image::filled(1, 1, 255, 255, 255));
      look::Piece line;
      // Left, top, right and bottom: the left edge stays at 226, and the full length of 146 puts
      // the right edge at 372.
      line.rect = look::Rect{226.0f, 396.0f, 226.0f + m, 403.0f};
      line.image = *bar;
      line.tint = engine::Color::srgb(253.0f / 255.0f, 184.0f / 255.0f, 19.0f / 255.0f);
      line.group = 2;
      pieces.push_back(line);
    }
  }
  const auto* card = world.find_resource<card::Card>();
  const auto* look = world.find_resource<look::Look>();
  const auto* gm = world.find_resource<boards::Gm>();
  auto* panels = world.find_resource<boards::Panels>();
  auto* labels = world.find_resource<look::Labels>();
  if (card != nullptr && card->flow.state == card::kRunning && look != nullptr && gm != nullptr &&
      panels != nullptr && labels != nullptr) {
    // Counts 60 frames a second, so 2.5 s is frame 150. The lower bound of 0 keeps a negative time
    // from being cast to an unsigned number.
    const auto frame = static_cast<std::uint64_t>(std::max(0.0, std::floor(tc * 60.0)));
    std::vector<look::Piece> box =
        card::pieces(*look, *gm, *labels, images, *panels, 0.0f, card->flow, frame);
    pieces.insert(pieces.end(), box.begin(), box.end());
  }
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  look::show(commands, slots, pieces, Screen::Boot);
}

void BootPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Boot{});
  app.insert_resource_if_absent(card::Card{});
  app.insert_resource_if_absent(transition::Transition{});
  app.add_systems(engine::OnEnter(Screen::Boot), start);
  // Chained so that draw shows the dialog as run left it on the same frame.
  app.add_systems(engine::Update, engine::chain(run, draw).run_if(engine::in_state(Screen::Boot)));
}

}  // namespace kovo_game::boot
