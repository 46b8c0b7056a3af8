#include "library/module_icons.h"

#include <algorithm>

#include "library/lx_module.h"
#include "library/module_header.h"
#include "library/ne_module.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Icons = std::vector<FoundIcon>;

IconPlace resourcePlace(std::uint16_t type, std::uint16_t id) {
  IconPlace place;
  place.source = IconSourceKind::Resource;
  place.resourceType = type;
  place.resourceId = id;
  return place;
}

// The type-1 resources of a module in table order, each cut by `cut(resource, budget)`, which
// refuses a resource of more than `budget` bytes. Each costs kFoundIconCost besides its bytes;
// once the budget is spent, one damaged icon stands for the rest.
template <typename Module, typename Cut>
Icons pointerResources(Bytes file, const Module& module, Cut cut) {
  Icons icons;
  std::size_t budget = iconBytesLimit(file.size());
  const auto isPointer = [](const auto& resource) { return resource.type == kPointerResourceType; };
  const auto& resources = module.resources;
  for (auto it = resources.begin(); it != resources.end(); ++it) {
    const auto& resource = *it;
    if (!isPointer(resource)) continue;
    IconPlace place = resourcePlace(resource.type, resource.id);
    if (budget < kFoundIconCost) {
      const auto after =
          static_cast<std::size_t>(std::count_if(it + 1, resources.end(), isPointer));
      icons.push_back(notReachedIcon(std::move(place), after, "type-1 resources"));
      break;
    }
    budget -= kFoundIconCost;
    auto bytes = cut(resource, budget);
    if (!bytes) {
      icons.push_back(damagedIcon(std::move(place), bytes.error()));
      continue;
    }
    budget -= bytes->size();
    icons.push_back(foundIcon(std::move(place), std::move(bytes).value()));
  }
  return icons;
}

Result<Icons, std::string> lxIcons(Bytes file) {
  auto module = readLxModule(file);
  if (!module) return module.error();
  LxUnpacking unpacking(iconBytesLimit(file.size()));
  return pointerResources(file, *module, [&](const LxResource& resource, std::size_t budget) {
    return cutLxResource(file, *module, resource, budget, unpacking);
  });
}

Result<Icons, std::string> neIcons(Bytes file) {
  auto module = readNeModule(file);
  if (!module) return module.error();
  return pointerResources(file, *module, [&](const NeResource& resource, std::size_t budget) {
    return cutNeResource(file, *module, resource, budget);
  });
}

}  // namespace

bool isOs2Module(Bytes file) { return findModuleHeader(file).format != ModuleFormat::None; }

Result<Icons, std::string> readModuleIcons(Bytes file) {
  switch (findModuleHeader(file).format) {
    case ModuleFormat::Lx: return lxIcons(file);
    case ModuleFormat::Ne: return neIcons(file);
    case ModuleFormat::None: break;
  }
  return std::string("not an OS/2 program or DLL");
}

const FoundIcon* firstProgramIcon(std::span<const FoundIcon> icons) {
  for (const FoundIcon& icon : icons) {
    if (icon.kind == FoundIconKind::Os2Icon) return &icon;
  }
  return nullptr;
}

}  // namespace tessaly
