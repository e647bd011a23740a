// Messages: values one system writes and others read later in the same or the next frame.
//
// `Messages<T>` is a resource (registered with `App::add_message<T>`) with two buffers. At the
// start of every frame the older buffer is dropped and the current one becomes the older one,
// so a message lives for the frame it was written in and the next one: a reader that runs
// every frame sees it exactly once, whether it runs before or after the writer. A reader that
// skips two frames misses it.
//
// Each `MessageReader<T>` keeps its own cursor (per system), so two readers each see every
// message once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

template <class T>
class Messages {
 public:
  struct Entry {
    std::uint64_t id;
    T message;
  };

  void write(T message) { current_.push_back(Entry{next_id_++, std::move(message)}); }
  // Frame boundary: drops the older buffer.
  void update() {
    older_ = std::move(current_);
    current_.clear();
  }
  // Drops everything (both frames).
  void clear() {
    older_.clear();
    current_.clear();
  }
  std::size_t size() const { return older_.size() + current_.size(); }
  std::uint64_t next_id() const { return next_id_; }
  std::span<const Entry> older() const { return older_; }
  std::span<const Entry> current() const { return current_; }

 private:
  std::vector<Entry> older_;
  std::vector<Entry> current_;
  std::uint64_t next_id_ = 0;
};

// The messages a reader has not seen yet, oldest first. Valid until the buffers change.
template <class T>
class MessageRange {
  using Entry = typename Messages<T>::Entry;

 public:
  MessageRange(std::span<const Entry> a, std::span<const Entry> b) : a_(a), b_(b) {}
  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = T;
    iterator() = default;
    iterator(const MessageRange* r, std::size_t i) : r_(r), i_(i) {}
    const T& operator*() const {
      return i_ < r_->a_.size() ? r_->a_[i_].message : r_->b_[i_ - r_->a_.size()].message;
    }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      auto old = *this;
      ++i_;
      return old;
    }
    friend bool operator==(const iterator& x, const iterator& y) { return x.i_ == y.i_; }

   private:
    const MessageRange* r_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }
  std::size_t size() const { return a_.size() + b_.size(); }
  bool empty() const { return size() == 0; }

 private:
  std::span<const Entry> a_;
  std::span<const Entry> b_;
};

// A cursor over one message type. `read` returns the unseen messages and marks them seen.
template <class T>
class MessageCursor {
 public:
  MessageRange<T> read(const Messages<T>& messages) {
    auto a = unseen(messages.older());
    auto b = unseen(messages.current());
    last_ = messages.next_id();
    return MessageRange<T>(a, b);
  }
  std::size_t pending(const Messages<T>& messages) const {
    return unseen(messages.older()).size() + unseen(messages.current()).size();
  }
  void clear(const Messages<T>& messages) { last_ = messages.next_id(); }

 private:
  std::span<const typename Messages<T>::Entry> unseen(std::span<const typename Messages<T>::Entry> s) const {
    std::size_t skip = 0;
    while (skip < s.size() && s[skip].id < last_) ++skip;
    return s.subspan(skip);
  }
  std::uint64_t last_ = 0;
};

// The system parameters.
template <class T>
class MessageReader {
 public:
  MessageReader(const Messages<T>& messages, MessageCursor<T>& cursor)
      : messages_(&messages), cursor_(&cursor) {}
  MessageRange<T> read() { return cursor_->read(*messages_); }
  std::size_t len() const { return cursor_->pending(*messages_); }
  bool is_empty() const { return len() == 0; }
  void clear() { cursor_->clear(*messages_); }

 private:
  const Messages<T>* messages_;
  MessageCursor<T>* cursor_;
};

template <class T>
class MessageWriter {
 public:
  explicit MessageWriter(Messages<T>& messages) : messages_(&messages) {}
  void write(T message) { messages_->write(std::move(message)); }

 private:
  Messages<T>* messages_;
};

// The message that ends `App::run`; `code` becomes its return value (0 = success).
struct AppExit {
  int code = 0;
  static AppExit success() { return AppExit{0}; }
  static AppExit error(int code) { return AppExit{code}; }
};

}  // namespace engine
