// Modules: shared objects loaded by module name from the module path, the built-in window
// manager modules, entry points by name, module file names and module resources.
#include "library/result.h"
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/pm_resource.h"
#include "platform/win_internal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

using tessaly::pm::internal::buildPointer;

struct Module {
  HMODULE hmod = NULLHANDLE;
  std::string name;  // as asked for the first time
  std::string path;  // canonical path of the file; the name of a built-in module
  void* handle = nullptr;
  int references = 0;
  bool builtIn = false;
  std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>> resources;
};

struct Modules {
  // Held for the whole of a load or free, so that a module's initialisation (which may load
  // further modules on the same thread) runs once and before anybody else sees the module.
  std::recursive_mutex loading;
  std::mutex table;
  std::map<HMODULE, Module> modules;
  std::vector<std::string> path;
  std::set<void*> resourceCopies;
};

Modules& modules() {
  static auto* m = new Modules;
  return *m;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool endsWithDll(const std::string& name) {
  return name.size() > 4 && upper(name.substr(name.size() - 4)) == ".DLL";
}

// The file of a module name: "<name>.dll" in the first directory of the module path that holds
// one, the case of the name not counting; ERROR_MOD_NOT_FOUND when none does.
tessaly::Result<std::string, APIRET> findModuleFile(const std::string& name,
                                                    const std::vector<std::string>& path) {
  if (name.find('/') != std::string::npos) return name;
  std::string exactName = endsWithDll(name) ? name : name + ".dll";
  std::string wanted = upper(exactName);
  for (const std::string& directory : path) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) continue;
    std::optional<std::string> found;
    std::optional<std::string> exact;
    while (dirent* entry = readdir(dir)) {
      std::string file = entry->d_name;
      if (upper(file) != wanted) continue;
      std::string full = directory + "/" + file;
      struct stat st {};
      if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (file == exactName) exact = full;
      if (!found || full < *found) found = full;
    }
    closedir(dir);
    if (exact) return *exact;
    if (found) return *found;
  }
  return APIRET{ERROR_MOD_NOT_FOUND};
}

std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>> readResources(const std::string& path) {
  std::map<std::pair<ULONG, ULONG>, std::vector<BYTE>> resources;
  // In one read: a module built with the sanitizers is megabytes long, and every module load
  // of a test or a desktop goes through here.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return resources;
  const std::streamoff size = in.tellg();
  if (size <= 0) return resources;
  std::vector<BYTE> file(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), size)) return resources;
  auto section = tessaly::pm::readElfSection(file, "os2res");
  if (!section) return resources;
  for (auto& record : tessaly::pm::parseResourceSection(*section)) {
    // The first of two records of the same type and identifier counts.
    resources.try_emplace({record.type, record.id}, std::move(record.data));
  }
  return resources;
}

HPOINTER EXPENTRY builtPointer(const void* pIconData, ULONG cbIconData) {
  return buildPointer(pIconData, cbIconData);
}

struct BuiltIn {
  const char* name;
  const char* entry;
};
constexpr BuiltIn kBuiltIns[] = {{"PMWIN", "WINBUILDPTRHANDLE"},
                                 {"PMMERGE", "WIN16BUILDPTRHANDLE"}};

void copyName(PSZ buffer, ULONG size, const char* name) {
  if (buffer == nullptr || size == 0) return;
  std::size_t n = std::min<std::size_t>(std::strlen(name), size - 1);
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
}

}  // namespace

namespace tessaly::pm {

void setModulePath(std::vector<std::string> directories) {
  std::lock_guard<std::mutex> held(modules().table);
  modules().path = std::move(directories);
}

namespace internal {

std::optional<std::vector<BYTE>> moduleResource(HMODULE hmod, ULONG type, ULONG id) {
  std::lock_guard<std::mutex> held(modules().table);
  auto module = modules().modules.find(hmod);
  if (module == modules().modules.end()) return std::nullopt;
  auto resource = module->second.resources.find({type, id});
  if (resource == module->second.resources.end()) return std::nullopt;
  return resource->second;
}

}  // namespace internal
}  // namespace tessaly::pm

extern "C" {

APIRET APIENTRY DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
  if (pszModName == nullptr || phmod == nullptr || *pszModName == '\0')
    return ERROR_INVALID_PARAMETER;
  Modules& m = modules();
  std::lock_guard<std::recursive_mutex> loading(m.loading);
  std::string name = pszModName;

  for (const BuiltIn& builtIn : kBuiltIns) {
    if (upper(name) != builtIn.name) continue;
    std::lock_guard<std::mutex> held(m.table);
    for (auto& [hmod, module] : m.modules) {
      if (module.builtIn && module.path == builtIn.name) {
        ++module.references;
        *phmod = hmod;
        return NO_ERROR;
      }
    }
    Module module;
    module.hmod = tessaly::pm::internal::newHandle();
    module.name = name;
    module.path = builtIn.name;
    module.builtIn = true;
    module.references = 1;
    *phmod = module.hmod;
    m.modules.emplace(module.hmod, std::move(module));
    return NO_ERROR;
  }

  std::vector<std::string> path;
  {
    std::lock_guard<std::mutex> held(m.table);
    path = m.path;
  }
  const tessaly::Result<std::string, APIRET> file = findModuleFile(name, path);
  char* real = file ? realpath(file->c_str(), nullptr) : nullptr;
  if (real == nullptr) {
    copyName(pszFailName, cbFailName, pszModName);
    return ERROR_MOD_NOT_FOUND;
  }
  std::string canonical = real;
  std::free(real);
  {
    std::lock_guard<std::mutex> held(m.table);
    for (auto& [hmod, module] : m.modules) {
      if (!module.builtIn && module.path == canonical) {
        ++module.references;
        *phmod = hmod;
        return NO_ERROR;
      }
    }
  }
  void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    copyName(pszFailName, cbFailName, pszModName);
    return ERROR_BAD_EXE_FORMAT;
  }
  Module module;
  module.hmod = tessaly::pm::internal::newHandle();
  module.name = name;
  module.path = canonical;
  module.handle = handle;
  module.references = 1;
  module.resources = readResources(canonical);
  HMODULE hmod = module.hmod;
  {
    std::lock_guard<std::mutex> held(m.table);
    m.modules.emplace(hmod, std::move(module));
  }
  // The entry runs with the module already known, so that it can ask for its own name and
  // resources.
  if (auto init = reinterpret_cast<PFN_INITTERM>(dlsym(handle, kInitTermEntry))) {
    if (init(hmod, 0) == 0) {
      {
        std::lock_guard<std::mutex> held(m.table);
        m.modules.erase(hmod);
      }
      dlclose(handle);
      copyName(pszFailName, cbFailName, pszModName);
      return ERROR_INIT_ROUTINE_FAILED;
    }
  }
  *phmod = hmod;
  return NO_ERROR;
}

APIRET APIENTRY DosFreeModule(HMODULE hmod) {
  Modules& m = modules();
  std::lock_guard<std::recursive_mutex> loading(m.loading);
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> held(m.table);
    auto it = m.modules.find(hmod);
    if (it == m.modules.end()) return ERROR_INVALID_HANDLE;
    if (--it->second.references > 0 || it->second.builtIn) return NO_ERROR;
    handle = it->second.handle;
  }
  if (auto init = reinterpret_cast<PFN_INITTERM>(dlsym(handle, kInitTermEntry))) init(hmod, 1);
  {
    std::lock_guard<std::mutex> held(m.table);
    m.modules.erase(hmod);
  }
  dlclose(handle);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
  if (ppfn == nullptr) return ERROR_INVALID_PARAMETER;
  Modules& m = modules();
  void* handle = nullptr;
  {
    std::lock_guard<std::mutex> held(m.table);
    auto it = m.modules.find(hmod);
    if (it == m.modules.end()) return ERROR_INVALID_HANDLE;
    // Shared objects export by name only.
    if (ordinal != 0 || pszName == nullptr) return ERROR_PROC_NOT_FOUND;
    if (it->second.builtIn) {
      for (const BuiltIn& builtIn : kBuiltIns) {
        if (it->second.path == builtIn.name && std::strcmp(pszName, builtIn.entry) == 0) {
          *ppfn = reinterpret_cast<PFN>(&builtPointer);
          return NO_ERROR;
        }
      }
      return ERROR_PROC_NOT_FOUND;
    }
    handle = it->second.handle;
  }
  void* symbol = dlsym(handle, pszName);
  if (symbol == nullptr) return ERROR_PROC_NOT_FOUND;
  *ppfn = reinterpret_cast<PFN>(symbol);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
  if (pch == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> held(modules().table);
  auto it = modules().modules.find(hmod);
  if (it == modules().modules.end()) return ERROR_INVALID_HANDLE;
  const std::string& path = it->second.path;
  if (path.size() + 1 > cbName) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pch, path.c_str(), path.size() + 1);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize) {
  if (pulsize == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> held(modules().table);
  auto module = modules().modules.find(hmod);
  if (module == modules().modules.end()) return ERROR_INVALID_HANDLE;
  auto resource = module->second.resources.find({idt, idn});
  if (resource == module->second.resources.end()) return ERROR_RESOURCE_NOT_FOUND;
  *pulsize = static_cast<ULONG>(resource->second.size());
  return NO_ERROR;
}

APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idt, ULONG idn, PPVOID ppb) {
  if (ppb == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> held(modules().table);
  auto module = modules().modules.find(hmod);
  if (module == modules().modules.end()) return ERROR_INVALID_HANDLE;
  auto resource = module->second.resources.find({idt, idn});
  if (resource == module->second.resources.end()) return ERROR_RESOURCE_NOT_FOUND;
  const std::vector<BYTE>& data = resource->second;
  void* copy = std::malloc(std::max<std::size_t>(data.size(), 1));
  if (copy == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  if (!data.empty()) std::memcpy(copy, data.data(), data.size());
  modules().resourceCopies.insert(copy);
  *ppb = copy;
  return NO_ERROR;
}

APIRET APIENTRY DosFreeResource(PVOID pb) {
  std::lock_guard<std::mutex> held(modules().table);
  if (modules().resourceCopies.erase(pb) == 0) return ERROR_INVALID_ADDRESS;
  std::free(pb);
  return NO_ERROR;
}

}  // extern "C"
