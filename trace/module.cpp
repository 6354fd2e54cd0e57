#include "trace/module.h"

#include <link.h>

#include <algorithm>

namespace trace {
namespace {

struct Search {
  uintptr_t place;
  Module found;
};

int visitModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* const search = static_cast<Search*>(data);
  Module module = {UINTPTR_MAX, 0};
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      const uintptr_t begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
      module.begin = std::min(module.begin, begin);
      module.end = std::max(module.end, begin + info->dlpi_phdr[i].p_memsz);
    }
  }
  if (search->place < module.begin || search->place >= module.end) {
    return 0;
  }
  search->found = module;
  return 1;
}

}  // namespace

Module moduleOf(const void* address) {
  Search search = {reinterpret_cast<uintptr_t>(address), {}};
  dl_iterate_phdr(&visitModule, &search);
  return search.found;
}

}  // namespace trace
