// How long the library takes to open where what it needs is there and bound, as in a browser that
// runs, and the memory that it makes the process's own. A library stays once it is opened: every
// round is a process of its own, and no fork of this one, whose pages would have to be faulted in
// again while the clock runs. Usage: load_bench ROUNDS LIBRARY...; prints for each its path,
// nanoseconds (median), kB.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Round {
  int64_t nanoseconds;
  int64_t private_dirty_kb;
};

struct Range {
  const char* path;
  uintptr_t begin;
  uintptr_t end;
};

int findRange(dl_phdr_info* info, size_t /*size*/, void* context) {
  auto* const range = static_cast<Range*>(context);
  if (strcmp(info->dlpi_name, range->path) != 0) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD) {
      range->begin = std::min(range->begin, info->dlpi_addr + header.p_vaddr);
      range->end = std::max(range->end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
  }
  return 1;
}

// Pages of the library that are no longer the file's: relocated or written. Of each page the kernel
// tells in a word whether it is there (bit 63) and still a file's (bit 61).
int64_t privateDirtyKb(const char* path) {
  Range range = {path, UINTPTR_MAX, 0};
  dl_iterate_phdr(findRange, &range);
  FILE* const pages = fopen("/proc/self/pagemap", "r");
  if (pages == nullptr) {
    return -1;
  }
  const auto page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  int64_t sum = 0;
  fseek(pages, static_cast<long>(range.begin / page_size * sizeof(uint64_t)), SEEK_SET);
  for (uintptr_t page = range.begin / page_size; page * page_size < range.end; ++page) {
    uint64_t word = 0;
    if (fread(&word, sizeof(word), 1, pages) == 1 && (word >> 61 & 5U) == 4U) {
      sum += static_cast<int64_t>(page_size / 1024);
    }
  }
  fclose(pages);
  return sum;
}

// One round: prints nanoseconds and kB.
int openHere(const char* path) {
  const auto begin = std::chrono::steady_clock::now();
  const void* const library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  const auto end = std::chrono::steady_clock::now();
  if (library == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  printf("%" PRId64 " %" PRId64 "\n", int64_t{std::chrono::nanoseconds(end - begin).count()},
         privateDirtyKb(path));
  return 0;
}

Round openInChild(const char* program, const char* path) {
  const std::string command =
      std::string("LD_BIND_NOW=1 exec '") + program + "' open '" + path + "'";
  Round round = {};
  FILE* const output = popen(command.c_str(), "r");
  if (output == nullptr ||
      fscanf(output, "%" SCNd64 " %" SCNd64, &round.nanoseconds, &round.private_dirty_kb) != 2) {
    fprintf(stderr, "%s does not open\n", path);
    exit(1);
  }
  pclose(output);
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "open") == 0) {
    return openHere(argv[2]);
  }
  const int count = argc > 1 ? atoi(argv[1]) : 0;
  if (count < 1 || argc < 3) {
    fprintf(stderr, "usage: %s ROUNDS LIBRARY...\n", argv[0]);
    return 2;
  }
  // Turn and turn about, so that a busy machine is as unkind to each.
  std::vector<std::vector<Round>> rounds(static_cast<size_t>(argc));
  for (int i = 0; i < count; ++i) {
    for (int library = 2; library < argc; ++library) {
      rounds[static_cast<size_t>(library)].push_back(openInChild(argv[0], argv[library]));
    }
  }
  for (int library = 2; library < argc; ++library) {
    std::vector<Round>& all = rounds[static_cast<size_t>(library)];
    std::sort(all.begin(), all.end(),
              [](const Round& a, const Round& b) { return a.nanoseconds < b.nanoseconds; });
    const Round& median = all[all.size() / 2];
    printf("%s %" PRId64 " %" PRId64 "\n", argv[library], median.nanoseconds,
           median.private_dirty_kb);
  }
}
