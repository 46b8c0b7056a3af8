#pragma once
// Finds the shell's objects by the names a front end gives them (desktop_model.h, ObjectName):
// title paths walked from the desktop down, object identifiers, handles, and icon files on disk,
// for which an icon file object is made that lives until the command is done.

#include "desktop/desktop_model.h"
#include "platform/wpobject.h"

#include <vector>

namespace tessaly::desktop {

class ObjectNames {
 public:
  Result<WPObject*> resolve(const ObjectName& name);
  // As resolve, and the object must be a folder.
  Result<WPObject*> resolveFolder(const ObjectName& name);
  Result<std::vector<WPObject*>> resolveAll(const std::vector<ObjectName>& names);
  // The name as the person reads it in a message: an object named by its handle, which only a
  // front end knows, by its title.
  std::string spell(const ObjectName& name);

  // The objects made for file: names go again, unless a drop moved them into a folder of the
  // desktop, where they now belong.
  void releaseFileObjects();

 private:
  Result<WPObject*> walkTitles(const std::string& path);
  Result<WPObject*> fileObject(const std::string& path);

  std::vector<WPObject*> fileObjects_;
};

bool isFolder(WPObject* obj);
std::string titleOf(WPObject* obj);

}  // namespace tessaly::desktop
