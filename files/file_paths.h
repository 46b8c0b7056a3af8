#pragma once
// Where files are: the directory of a path, a program on the PATH, and the folder of the running
// program, from which the programs find what was installed (or built) beside them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The directory part of a path, as dirname(1) gives it: "." for a bare name, "/" for a name in
// the root; slashes at the end do not count. "a/b.ico" gives "a", "a/b/" gives "a".
std::string directoryOf(std::string_view path);

// The first executable regular file named `program` in the directories of PATH (the system's
// default path, /usr/bin:/bin, when PATH is not set). Empty entries are passed over rather than
// taken as the current directory, so that what a program finds does not depend on where it was
// started. Nothing when there is none.
std::optional<std::filesystem::path> findOnPath(std::string_view program);

// The folder that holds the running program; nothing when the system cannot tell.
std::optional<std::filesystem::path> runningProgramDirectory();

}  // namespace tessaly
