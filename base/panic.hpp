// A broken invariant of our own code. Outside data never throws this: readers return errors.
// It is an ordinary exception so that release builds can test it and the server can catch it for
// one match without taking the others down.
#pragma once

#include <stdexcept>
#include <string>

namespace kovo_base {

class Panic : public std::logic_error {
 public:
  explicit Panic(const std::string& message) : std::logic_error(message) {}
  explicit Panic(const char* message) : std::logic_error(message) {}
};

// Throws Panic with `message` unless `condition` holds.
inline void ensure(bool condition, const char* message) {
  if (!condition) throw Panic(message);
}

}  // namespace kovo_base
