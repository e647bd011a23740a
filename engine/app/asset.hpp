// Assets: typed stores of loaded things (images, meshes, shader texts...) addressed by handles.
//
// Handles and lifetime.
// - `Assets<T>::add` stores a value and returns a strong `Handle<T>`; copies share one count.
// - `Assets<T>::reserve` returns a handle before its asset exists; `insert` fills it later.
//   `get` gives nullptr until then.
// - When the last strong handle of an asset is dropped (on any thread), the asset stays until
//   the next frame starts (`collect`), then it is destroyed and its id is never valid again.
//   `AssetId<T>` is the plain, uncounted id: it keeps nothing alive.
//
// Change flags. Every asset has a version: 0 while reserved, then one up for every `insert` and
// every `get_mut`. A cache keyed by id compares versions to know when to rebuild. Each change is
// also reported as an `AssetEvent<T>` message (Added, Modified, Removed) in the next frame.
//
// Loading. `AssetServer` (a resource) maps file endings to typed loaders and reads from a root
// folder, or from texts compiled into the program ("embedded://<package>/<name>", see
// `engine_embed` in engine/embed.cmake). Loading is synchronous; a path loaded again while its
// asset is alive gives the same handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/slot_table.hpp"

#include <tl/expected.hpp>

namespace engine {

template <class T>
struct AssetId {
  std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t generation = 0;
  bool is_valid() const { return index != std::numeric_limits<std::uint32_t>::max(); }
  friend bool operator==(AssetId, AssetId) = default;
  friend auto operator<=>(AssetId, AssetId) = default;
};

namespace detail {
struct HandleTracker {
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dropped;
};
struct StrongRef {
  std::uint32_t index;
  std::uint32_t generation;
  std::shared_ptr<HandleTracker> tracker;
  StrongRef(std::uint32_t i, std::uint32_t g, std::shared_ptr<HandleTracker> t)
      : index(i), generation(g), tracker(std::move(t)) {}
  StrongRef(const StrongRef&) = delete;
  StrongRef& operator=(const StrongRef&) = delete;
  ~StrongRef() {
    std::lock_guard lock(tracker->mutex);
    tracker->dropped.emplace_back(index, generation);
  }
};
}  // namespace detail

template <class T>
class Assets;
class AssetServer;

template <class T>
class Handle {
 public:
  Handle() = default;  // an empty handle: names no asset
  AssetId<T> id() const { return ref_ ? AssetId<T>{ref_->index, ref_->generation} : AssetId<T>{}; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Strong handles to this asset alive now (this one included).
  long use_count() const { return ref_.use_count(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

 private:
  friend class Assets<T>;
  friend class AssetServer;
  explicit Handle(std::shared_ptr<detail::StrongRef> ref) : ref_(std::move(ref)) {}
  std::shared_ptr<detail::StrongRef> ref_;
};

enum class AssetEventKind : std::uint8_t { Added, Modified, Removed };
template <class T>
struct AssetEvent {
  AssetEventKind kind;
  AssetId<T> id;
  friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};

template <class T>
class Assets {
 public:
  Assets() : tracker_(std::make_shared<detail::HandleTracker>()) {}

  Handle<T> add(T value) {
    Handle<T> h = reserve();
    insert(h.id(), std::move(value));
    return h;
  }
  Handle<T> reserve() {
    std::uint32_t index = slots_.take();
    auto& s = slots_[index];
    s.data.version = 0;
    return Handle<T>(std::make_shared<detail::StrongRef>(index, s.generation, tracker_));
  }
  // Fills a reserved asset or replaces its value. Ignored for an id that is no longer valid.
  void insert(AssetId<T> id, T value) {
    Stored* s = slot(id);
    if (s == nullptr) return;
    bool fresh = !s->value.has_value();
    s->value.emplace(std::move(value));
    ++s->version;
    events_.push_back(AssetEvent<T>{fresh ? AssetEventKind::Added : AssetEventKind::Modified, id});
  }
  const T* get(AssetId<T> id) const {
    const Stored* s = slot(id);
    return s != nullptr && s->value ? &*s->value : nullptr;
  }
  // Counts as a change.
  T* get_mut(AssetId<T> id) {
    Stored* s = slot(id);
    if (s == nullptr || !s->value) return nullptr;
    ++s->version;
    events_.push_back(AssetEvent<T>{AssetEventKind::Modified, id});
    return &*s->value;
  }
  const T* get(const Handle<T>& h) const { return get(h.id()); }
  T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }
  bool contains(AssetId<T> id) const { return get(id) != nullptr; }
  std::uint32_t version(AssetId<T> id) const {
    const Stored* s = slot(id);
    return s ? s->version : 0;
  }
  // Assets that hold a value.
  std::size_t len() const {
    std::size_t n = 0;
    for (const auto& s : slots_.slots()) n += s.live && s.data.value ? 1 : 0;
    return n;
  }
  // Takes the value out now; handles stay valid and the id can be filled again.
  std::optional<T> remove(AssetId<T> id) {
    Stored* s = slot(id);
    if (s == nullptr || !s->value) return std::nullopt;
    std::optional<T> out = std::move(s->value);
    s->value.reset();
    events_.push_back(AssetEvent<T>{AssetEventKind::Removed, id});
    return out;
  }

  // Frame boundary: destroys assets whose last handle has gone.
  void collect() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dropped;
    {
      std::lock_guard lock(tracker_->mutex);
      dropped.swap(tracker_->dropped);
    }
    for (auto [index, generation] : dropped) {
      AssetId<T> id{index, generation};
      Stored* s = slot(id);
      if (s == nullptr) continue;
      if (s->value) events_.push_back(AssetEvent<T>{AssetEventKind::Removed, id});
      s->value.reset();
      slots_.release(index);
    }
  }
  std::vector<AssetEvent<T>> take_events() { return std::exchange(events_, {}); }

 private:
  struct Stored {
    std::optional<T> value;
    std::uint32_t version = 0;
  };
  // What a live id holds; nullptr once its asset is destroyed.
  Stored* slot(AssetId<T> id) { return slots_.find(id.index, id.generation); }
  const Stored* slot(AssetId<T> id) const { return slots_.find(id.index, id.generation); }

  SlotTable<Stored> slots_;
  std::shared_ptr<detail::HandleTracker> tracker_;
  std::vector<AssetEvent<T>> events_;
};

// ---------------------------------------------------------------------------------------------
// A loader turns bytes into a value or an error text. `path` is what was asked for.
template <class T>
using Loader =
    std::function<tl::expected<T, std::string>(std::span<const std::uint8_t> bytes, std::string_view path)>;

// A text compiled into the program.
struct EmbeddedFile {
  std::string_view name;
  std::string_view bytes;
};

class AssetServer {
 public:
  static constexpr std::string_view kEmbedded = "embedded://";

  // Files outside "embedded://" are read below this folder (the working folder by default).
  void set_root(std::filesystem::path root) { root_ = std::move(root); }
  // Makes `bytes` (which must outlive the server: a compiled-in text) readable as
  // "embedded://<package>/<name>".
  void embed(std::string_view package, std::string_view name, std::string_view bytes);
  void embed_all(std::string_view package, std::span<const EmbeddedFile> files) {
    for (const auto& f : files) embed(package, f.name, f.bytes);
  }
  // The bytes at `path`, or "asset not found: <path>" / the file system's text.
  tl::expected<std::vector<std::uint8_t>, std::string> read(std::string_view path) const;
  // An embedded text by its full path, or nothing.
  std::optional<std::string_view> embedded(std::string_view path) const;

  // Registers `loader` for the endings given without the dot ("glsl"), matched without case.
  template <class T>
  void register_loader(std::vector<std::string> endings, Loader<T> loader) {
    auto& set = loaders<T>();
    for (auto& e : endings) set.by_ending.emplace_back(lower(e), loader);
  }

  template <class T>
  tl::expected<Handle<T>, std::string> load(Assets<T>& into, std::string_view path) {
    auto& set = loaders<T>();
    std::string key(path);
    if (auto it = set.cache.find(key); it != set.cache.end()) {
      if (auto strong = it->second.lock()) return Handle<T>(std::move(strong));
    }
    auto dot = path.rfind('.');
    std::string ending = dot == std::string_view::npos ? std::string() : lower(path.substr(dot + 1));
    const Loader<T>* loader = nullptr;
    for (const auto& [e, l] : set.by_ending)
      if (e == ending) loader = &l;
    if (loader == nullptr) return tl::unexpected("no loader for " + key);
    auto bytes = read(path);
    if (!bytes) return tl::unexpected(bytes.error());
    auto value = (*loader)(*bytes, path);
    if (!value) return tl::unexpected(key + ": " + value.error());
    Handle<T> h = into.add(std::move(*value));
    set.cache[key] = h.ref_;
    return h;
  }

 private:
  struct LoaderSetBase {
    virtual ~LoaderSetBase() = default;
  };
  template <class T>
  struct LoaderSet final : LoaderSetBase {
    std::vector<std::pair<std::string, Loader<T>>> by_ending;
    std::map<std::string, std::weak_ptr<detail::StrongRef>> cache;
  };
  template <class T>
  LoaderSet<T>& loaders() {
    auto i = detail::type_index<T>();
    if (i >= sets_.size()) sets_.resize(i + 1);
    if (!sets_[i]) sets_[i] = std::make_unique<LoaderSet<T>>();
    return *static_cast<LoaderSet<T>*>(sets_[i].get());
  }
  static std::string lower(std::string_view s);

  std::filesystem::path root_ = ".";
  std::map<std::string, std::string_view, std::less<>> embedded_;
  std::vector<std::unique_ptr<LoaderSetBase>> sets_;
};

}  // namespace engine
