#pragma once
// What the desktop model's functions answer: a value, or what went wrong in words for the user.

#include <string>
#include <utility>
#include <variant>

namespace tessaly::desktop {

struct Failure {
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: implicit by design
  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Failure>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Result<Done>;

inline Failure failure(std::string message) { return Failure{std::move(message)}; }

}  // namespace tessaly::desktop
