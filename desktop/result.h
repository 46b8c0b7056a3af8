#pragma once
// What the desktop model's functions answer: a value, or what went wrong in words for the user.

#include <string>
#include <utility>

#include "library/result.h"

namespace tessaly::desktop {

// The message, as the user reads it.
struct Failure : std::string {};

template <typename T>
using Result = tessaly::Result<T, Failure>;

using tessaly::Done;
using Status = Result<Done>;

inline Failure failure(std::string message) { return Failure{std::move(message)}; }

}  // namespace tessaly::desktop
