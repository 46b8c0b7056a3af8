#pragma once
// A value, or why there is none: what the project's functions answer when they can fail, so that
// a caller cannot take a value that was not made. E says what went wrong: an error code where the
// caller words the message itself, the message for the user where the function knows it best.

#include <utility>
#include <variant>

namespace tessaly {

// The value of a Result that only says the call succeeded.
struct Done {};

template <typename T, typename E>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const E& error() const { return std::get<1>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> state_;
};

}  // namespace tessaly
