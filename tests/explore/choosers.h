// Who decides in a run: all orders, orders at random, or one that is given.
#ifndef TESTS_EXPLORE_CHOOSERS_H_
#define TESTS_EXPLORE_CHOOSERS_H_

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tests/explore/scheduler.h"

namespace explore {

// The order that is being run, where a parent process can read it after a crash.
constexpr std::size_t kMostDeviations = 512;
struct Record {
  uint64_t runs;  // all of them; the number of an order
  uint64_t schedules;
  uint64_t pruned;
  std::size_t deviations;
  Deviation deviation[kMostDeviations];

  void add(const Deviation& one) {
    if (deviations < kMostDeviations) {
      deviation[deviations++] = one;
    }
  }
};

// One place of choice in the current order.
struct Choice {
  uint32_t step;
  std::vector<int> options;
  std::size_t chosen;
  bool preempts;
  int preemptions;  // before
};

// Depth first over the choices.
class DepthFirst : public Chooser {
 public:
  DepthFirst(int bound, bool prunes, Record* record)
      : bound_(bound), prunes_(prunes), record_(record) {}

  bool isShared(uint64_t name) const override { return shared_names_.count(name) != 0; }
  void noteShared(uint64_t name) override { found_shared_.push_back(name); }

  int choose(uint32_t step, const std::vector<int>& options, bool preempts,
             uint64_t state) override {
    if (preempts && preemptions_ >= bound_) {
      return options.front();
    }
    if (at_ < stack_.size()) {
      const Choice& choice = stack_[at_++];
      if (choice.step != step || choice.options != options) {
        found("not repeatable", "the same choices led from step " + std::to_string(choice.step) +
                                    " to step " + std::to_string(step));
      }
      return take(choice);
    }
    if (cut_) {
      return options.front();
    }
    if (prunes_) {
      const uint64_t here = mix(state, preempts ? static_cast<uint64_t>(options.front()) + 1 : 0);
      const auto [known, fresh] = visited_.try_emplace(here, preemptions_);
      if (!fresh && known->second <= preemptions_) {
        cut_ = true;
        ++record_->pruned;
        return options.front();
      }
      known->second = preemptions_;
    }
    stack_.push_back({step, options, 0, preempts, preemptions_});
    ++at_;
    return options.front();
  }

  void begin() {
    at_ = 0;
    preemptions_ = 0;
    cut_ = false;
    record_->deviations = 0;
  }

  // Goes to the next order. False: there is none.
  bool next() {
    // What is shared stays the same during a run. More of it means places of choice that were
    // passed before.
    bool grown = false;
    for (const uint64_t name : found_shared_) {
      grown = shared_names_.insert(name).second || grown;
    }
    found_shared_.clear();
    if (grown) {
      stack_.clear();
      visited_.clear();
      record_->schedules = 0;
      record_->pruned = 0;
      return true;
    }
    while (!stack_.empty()) {
      Choice& last = stack_.back();
      if (last.chosen + 1 < last.options.size()) {
        ++last.chosen;
        return true;
      }
      stack_.pop_back();
    }
    return false;
  }

 private:
  int take(const Choice& choice) {
    preemptions_ = choice.preemptions + (choice.preempts && choice.chosen > 0 ? 1 : 0);
    if (choice.chosen > 0) {
      record_->add({choice.step, choice.options[choice.chosen]});
    }
    return choice.options[choice.chosen];
  }

  const int bound_;
  const bool prunes_;
  Record* const record_;
  std::vector<Choice> stack_;
  std::size_t at_ = 0;
  int preemptions_ = 0;
  bool cut_ = false;
  std::unordered_set<uint64_t> shared_names_;
  std::vector<uint64_t> found_shared_;  // in the current run
  std::unordered_map<uint64_t, int> visited_;
};

// Orders at random.
class AtRandom : public Chooser {
 public:
  AtRandom(uint64_t seed, Record* record) : random_(seed), record_(record) {}
  bool isShared(uint64_t) const override { return true; }
  void noteShared(uint64_t) override {}
  void begin() { record_->deviations = 0; }
  int choose(uint32_t step, const std::vector<int>& options, bool preempts, uint64_t) override {
    const bool stays = preempts && random_() % 8 != 0;
    const int chosen = stays ? options.front() : options[random_() % options.size()];
    if (chosen != options.front()) {
      record_->add({step, chosen});
    }
    return chosen;
  }

 private:
  std::mt19937_64 random_;
  Record* const record_;
};

// One given order.
class Given : public Chooser {
 public:
  explicit Given(std::vector<Deviation> deviations) : deviations_(std::move(deviations)) {}
  bool isShared(uint64_t) const override { return true; }
  void noteShared(uint64_t) override {}
  int choose(uint32_t step, const std::vector<int>& options, bool, uint64_t) override {
    for (const Deviation& deviation : deviations_) {
      if (deviation.step == step) {
        ++followed_;
        if (std::find(options.begin(), options.end(), deviation.fiber) == options.end()) {
          found("not this program's", "the schedule names a thread that cannot go on");
        }
        return deviation.fiber;
      }
    }
    return options.front();
  }

  // Whether each deviation had its place.
  bool isDone() const { return followed_ == deviations_.size(); }

 private:
  const std::vector<Deviation> deviations_;
  std::size_t followed_ = 0;
};

}  // namespace explore

#endif  // TESTS_EXPLORE_CHOOSERS_H_
