// Opens the library as a browser does, closes it and opens it again: it stays, with its state.
// Usage: load_test LIBRARY
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "interface/media_player.h"
#include "log/module_log.h"
#include "platform/sim/sim.h"

namespace {

using Create = vexa::IMediaPlayer* (*)(int, vexa::VexaLoadType);

template <typename Function>
Function find(void* library, const char* name) {
  void* const symbol = dlsym(library, name);
  if (symbol == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    exit(1);
  }
  return reinterpret_cast<Function>(symbol);
}

void* open(const char* path) {
  void* const library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    fprintf(stderr, "%s\n", dlerror());
    exit(1);
  }
  return library;
}

void check(bool holds, const char* claim) {
  if (!holds) {
    fprintf(stderr, "not so: %s\n", claim);
    exit(1);
  }
}

// One player of each kind, from the factory to the end.
void use(Create create) {
  for (const vexa::VexaLoadType type : {vexa::LOAD_TYPE_URL, vexa::LOAD_TYPE_MSE}) {
    vexa::IMediaPlayer* const player = create(0, type);
    check(player->getLoadType() == type, "the player is of the asked kind");
    check((player->attachMSEDataSink() != nullptr) == (type == vexa::LOAD_TYPE_MSE),
          "the MSE player alone has a sink");
    if (type == vexa::LOAD_TYPE_URL) {
      check(player->load("http://example.com/clip.mp4") == 0, "it loads");
      check(sim::players().size() == 1, "the platform of the program is the engine");
    }
    check(player->destroy(false) == 0, "it is destroyed");
    delete player;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  constexpr char kCreate[] = "_ZN4vexa12IMediaPlayer6createEiNS_12VexaLoadTypeE";
  void* library = open(argv[1]);
  const auto create = find<Create>(library, kCreate);
  use(create);
  check(find<decltype(&insert_modules_list)>(library, "insert_modules_list")("page", 2) == 0,
        "a module is switched on");

  check(dlclose(library) == 0, "it closes");
  use(create);  // a worker or a callback may still be on its way

  library = open(argv[1]);
  check(find<Create>(library, kCreate) == create, "it is where it was");
  check(find<decltype(&vexa_log_getLevel)>(library, "vexa_log_getLevel")("page") == 2,
        "it remembers");
  use(create);
  check(dlclose(library) == 0, "it closes again");
  return 0;
}
