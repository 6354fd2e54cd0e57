// What a trace says: who is who, which player a record is about, and a line for each record.
#ifndef APPS_TRACE_ACCOUNT_H_
#define APPS_TRACE_ACCOUNT_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "trace/reader.h"

namespace trace {

// One player, from the factory to its deletion.
struct PlayerLife {
  std::string name;  // "player1", ...
  uint64_t address = 0;
  uint64_t engine = 0;  // the handle; 0: its creation failed
  bool mse = false;
  uint32_t created = Event::kNoEvent;  // the beginning of the factory's call
  uint32_t destroyed = Event::kNoEvent;
  uint32_t deleted = Event::kNoEvent;
};

class Account {
 public:
  static constexpr int kNoPlayer = -1;

  // The trace must outlive the account.
  explicit Account(const Trace& trace);

  const Trace& trace() const { return trace_; }
  const std::vector<PlayerLife>& players() const { return players_; }

  // The player that an event is about.
  int playerOf(std::size_t event) const { return event_player_[event]; }

  // An object by its class and number, as at the time of `event`: "engine2".
  std::string nameOf(Class of, uint64_t address, std::size_t event) const;

  // "player1.seek(seconds=12.7)"
  std::string call(std::size_t event) const;

  // " = 0 duration=100", of the record that ends a call.
  std::string result(std::size_t event) const;

  // Seconds with six digits.
  std::string time(std::size_t event) const;

  // How deep a call is inside of others, on its thread.
  int depth(std::size_t event) const;

  // --- Single values, by the place of the parameter. A value of another type reads as 0 or "". ---
  const Value* parameter(std::size_t event, const char* name) const;
  int64_t integer(std::size_t event, const char* name) const;
  double real(std::size_t event, const char* name) const;

  // The result of a call by either of its records; none: it did not end, or threw.
  const Value* resultOf(std::size_t event) const;
  bool succeeded(std::size_t event) const;

  // What a call wrote into its parameter; null: nothing.
  const Value* written(std::size_t event, const char* name) const;

 private:
  void meet(std::size_t event);
  void meetObject(std::size_t event, Class of, const Value& value, bool is_new);
  void bindPlayer(std::size_t event);
  int namedPlayer(std::size_t at) const;
  void followLife(std::size_t at, int player);
  int findPlayer(Class of, uint64_t address) const;
  std::string show(const Param& param, const Value& value, std::size_t event) const;

  struct Named {
    std::size_t from;  // the first event that the name holds for
    std::string name;
  };

  const Trace& trace_;
  std::vector<PlayerLife> players_;
  std::vector<int> event_player_;
  std::map<std::pair<Class, uint64_t>, std::vector<Named>> names_;
  std::map<Class, int> counts_;
  std::map<std::pair<Class, uint64_t>, int> current_;  // the living player of an address
};

// A value as text, without the names of objects.
std::string textOf(const Value& value);

// Bytes as text on one line, cut to `limit` characters; and the same between quotes.
std::string escaped(std::string_view bytes, std::size_t limit);
std::string quoted(std::string_view bytes, std::size_t limit = 200);

// The last part of a row's name: "seek".
std::string_view operationOf(const Point& row);

const char* sideName(Side side);

}  // namespace trace

#endif  // APPS_TRACE_ACCOUNT_H_
