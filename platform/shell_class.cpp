// The shell's classes, all made at once when the shell comes up.
#include "platform/shell_object.h"
#include "platform/wpfolder.h"
#include "platform/wpprogram.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"

namespace tessaly::shell {

void createShellClasses() {
  WPObjectNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPFileSystemNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPDataFileNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPIconNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPFolderNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPTransientNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPShadowNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
  WPProgramNewClass(som::kClassMajorVersion, som::kClassMinorVersion);
}

}  // namespace tessaly::shell
