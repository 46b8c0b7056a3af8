#include "desktop/object_names.h"

#include "desktop/quoted_words.h"
#include "platform/shell_desktop.h"
#include "platform/wpfolder.h"

#include <algorithm>
#include <filesystem>

namespace tessaly::desktop {

bool isFolder(WPObject* obj) { return obj != nullptr && _somIsA(obj, WPFolderNewClass(1, 2)) != 0; }

std::string titleOf(WPObject* obj) {
  const char* title = _wpQueryTitle(obj);
  return title != nullptr ? title : "";
}

std::string ObjectName::spelling() const {
  switch (kind) {
    case Kind::TitlePath: return "\"" + text + "\"";
    case Kind::ObjectId: return text;
    case Kind::File: return "file:" + text;
    case Kind::Handle: return "object " + std::to_string(handle);
  }
  return text;
}

Result<WPObject*> ObjectNames::resolve(const ObjectName& name) {
  switch (name.kind) {
    case ObjectName::Kind::ObjectId: {
      WPObject* obj = shell::objectFromId(name.text);
      if (obj == nullptr) return failure("no object has the identifier " + name.text);
      return obj;
    }
    case ObjectName::Kind::Handle: {
      WPObject* obj = shell::objectFromHandle(name.handle);
      if (obj == nullptr) return failure("no object has the handle " + std::to_string(name.handle));
      return obj;
    }
    case ObjectName::Kind::File: return fileObject(name.text);
    case ObjectName::Kind::TitlePath: break;
  }
  return walkTitles(name.text);
}

Result<WPObject*> ObjectNames::walkTitles(const std::string& path) {
  WPObject* at = shell::objectFromId("<WP_DESKTOP>");
  std::string walked;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    WPObject* found = nullptr;
    if (isFolder(at)) {
      for (WPObject* obj : shell::folderContents(at)) {
        if (titleOf(obj) == part) {
          found = obj;
          break;
        }
      }
    }
    if (found == nullptr) {
      std::string where = walked.empty() ? "on the desktop" : "in \"" + walked + "\"";
      if (!walked.empty() && isFolder(at) && shell::openViews(at).empty()) {
        where += " (it is not open: its contents may be shown only when it is)";
      }
      return failure("no object titled \"" + part + "\" " + where);
    }
    at = found;
    walked += (walked.empty() ? "" : "/") + part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return at;
}

Result<WPObject*> ObjectNames::fileObject(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return failure("file:" + path + " is not a file");
  }
  WPObject* nowhere = shell::objectFromId("<WP_NOWHERE>");
  WPObject* obj = shell::createFileObject(path, nowhere);
  if (obj == nullptr) return failure("cannot make an object for file:" + path);
  fileObjects_.push_back(obj);
  return obj;
}

void ObjectNames::releaseFileObjects() {
  WPObject* nowhere = shell::objectFromId("<WP_NOWHERE>");
  const std::vector<WPObject*> live = shell::allObjects();
  for (WPObject* obj : fileObjects_) {
    if (std::find(live.begin(), live.end(), obj) == live.end()) continue;
    if (shell::folderOf(obj) == nowhere) _wpFree(obj);
  }
  fileObjects_.clear();
}

std::string ObjectNames::spell(const ObjectName& name) {
  if (name.kind == ObjectName::Kind::Handle) {
    if (WPObject* obj = shell::objectFromHandle(name.handle)) return quoted(titleOf(obj));
  }
  return name.spelling();
}

Result<WPObject*> ObjectNames::resolveFolder(const ObjectName& name) {
  Result<WPObject*> obj = resolve(name);
  if (obj && !isFolder(obj.value())) return failure(spell(name) + " is not a folder");
  return obj;
}

Result<std::vector<WPObject*>> ObjectNames::resolveAll(const std::vector<ObjectName>& names) {
  std::vector<WPObject*> objects;
  for (const ObjectName& name : names) {
    Result<WPObject*> obj = resolve(name);
    if (!obj) return failure(obj.error());
    objects.push_back(obj.value());
  }
  return objects;
}

}  // namespace tessaly::desktop
