// The icon the desktop shows for an OS/2 program or DLL: the module's first icon resource, read
// from its file. Other files have none here.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <vector>

namespace tessaly::shell {

// The icon-file bytes of the module's first icon; empty when the file is no OS/2 module, has no
// icon, cannot be read or is larger than a program the shell reads.
std::vector<BYTE> programFileIcon(const std::string& path);

}  // namespace tessaly::shell
