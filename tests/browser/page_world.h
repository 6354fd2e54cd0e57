// A document's room over the simulated platform, with the events that its scripts would get.
#ifndef TESTS_BROWSER_PAGE_WORLD_H_
#define TESTS_BROWSER_PAGE_WORLD_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/browser/page/display_path.h"
#include "apps/browser/page/document_room.h"
#include "apps/browser/page/page_drm_agent.h"
#include "apps/browser/page/task_queue.h"
#include "platform/sim/sim.h"

// A process with one page, which is a document of http://page/. Its end demands that nobody broke
// the platform contract and that no player is left.
class PageWorld {
 public:
  explicit PageWorld(const std::string& url = "http://page/index.html")
      : room(process(), url,
             [this](int object, const std::string& name, double a, double b,
                    const std::string& text) { note(object, name, a, b, text); }) {}
  ~PageWorld() {
    room.close();
    drm.reset();
    tasks.run();
    EXPECT_TRUE(sim::players().empty()) << "a player is left";
    for (const std::string& violation : sim::takeViolations()) {
      ADD_FAILURE() << violation;
    }
  }

  template <class Object>
  Object& make() {
    id = browser::DocumentRoom::nextId();
    auto object = std::make_unique<Object>(&room, id);
    Object& made = *object;
    room.add(id, std::move(object));
    return made;
  }

  // Delivers all that engines and tasks have to report, and returns the events so far: "state 3 -1"
  // in one line, separated by "; ".
  std::string settle() {
    bool moves = true;
    while (moves) {
      for (const VexaMediaPlayerHandle player : sim::players()) {
        EXPECT_TRUE(sim::drain(player));
      }
      moves = tasks.run() != 0;
    }
    return std::exchange(events, {});
  }

  // Runs inside each event, after it was noted, with its name.
  std::function<void(const std::string&)> hook;

  browser::TaskQueue tasks{[] {}};
  browser::DisplayPath display{nullptr};
  browser::PageDrmAgent drm{&tasks};
  browser::DocumentRoom room;
  int id = 0;  // of the object that was made last
  std::string events;

 private:
  browser::DocumentRoom::Process process() {
    sim::reset();
    sim::setBehaviour(sim::Behaviour::kAutomatic);
    sim::setDuration(100);
    browser::DocumentRoom::Process parts;
    parts.tasks = &tasks;
    parts.display = &display;
    parts.drm = &drm;
    return parts;
  }

  void note(int object, const std::string& name, double a, double b, const std::string& text) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %g %g", a, b);
    events += (events.empty() ? "" : "; ") + (object == id ? "" : std::to_string(object) + ":") +
              name + numbers + (text.empty() ? "" : " " + text);
    if (hook) {
      hook(name);
    }
  }
};

#endif  // TESTS_BROWSER_PAGE_WORLD_H_
