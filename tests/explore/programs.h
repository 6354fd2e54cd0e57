// The programs that the explorer runs: operations of the browser, reports of the engine, and what
// has to hold in every order of them.
#ifndef TESTS_EXPLORE_PROGRAMS_H_
#define TESTS_EXPLORE_PROGRAMS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/explore/explorer.h"

namespace explore {

struct Group {
  std::string name;
  std::vector<Program> programs;
};

// The URL player with its engine, two of them at the arbiter, the MSE player, the DRM agent.
std::vector<Group> urlGroups();
std::vector<Group> displayGroups();
std::vector<Group> mseGroups();
std::vector<Group> drmGroups();

// Longer programs made at random: one for each of the seeds from `seed` on.
Group randomUrlGroup(uint64_t seed, int count);
Group randomDisplayGroup(uint64_t seed, int count);
Group randomMseGroup(uint64_t seed, int count);
Group randomDrmGroup(uint64_t seed, int count);

}  // namespace explore

#endif  // TESTS_EXPLORE_PROGRAMS_H_
