#include "apps/play/views.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace play {
namespace {

constexpr const char* kTypeNames[] = {"video", "audio", "subtitle"};

double secondsBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

std::string details(const Track& track) {
  const auto size = [](int pixels) { return pixels > 0 ? std::to_string(pixels) : "?"; };
  std::string text;
  if (track.type == vexa::TRACK_TYPE_VIDEO) {
    text = size(track.width) + "x" + size(track.height);
  } else if (track.type == vexa::TRACK_TYPE_AUDIO) {
    text = std::to_string(track.channels) + " channels";
    if (track.for_impaired) {
      text += ", audio description";
    }
  } else if (track.for_impaired) {
    text = "hard of hearing";
  }
  return track.label.empty() ? text : text + (text.empty() ? "" : ", ") + track.label;
}

Json::Value toJson(const Track& track) {
  Json::Value json;
  json["type"] = kTypeNames[track.type];
  json["index"] = track.index;
  json["selected"] = track.selected;
  json["kind"] = track.kind;
  json["language"] = track.language;
  json["label"] = track.label;
  if (track.type == vexa::TRACK_TYPE_VIDEO) {
    json["width"] = track.width;
    json["height"] = track.height;
  }
  if (track.type == vexa::TRACK_TYPE_AUDIO) {
    json["channels"] = track.channels;
  }
  return json;
}

class PlainView final : public View {
 public:
  PlainView(Output* out, Clock::time_point start) : out_(out), start_(start) {}

  void showMedia(const std::string& url) override { out_->write(printable(url) + "\n"); }

  void show(const Event& event, const Status& status) override {
    const std::string text = describe(event);
    char times[64];
    if (status.position < 0) {
      std::snprintf(times, sizeof times, "%8.3f           ", at(event));
    } else {
      std::snprintf(times, sizeof times, "%8.3f %8.3f  ", at(event), status.position);
    }
    out_->write(times + text + "\n");
  }

  void showTracks(const std::vector<Track>& tracks) override { out_->write(trackTable(tracks)); }

 private:
  double at(const Event& event) const { return secondsBetween(start_, event.at); }

  Output* const out_;
  const Clock::time_point start_;
};

class JsonView final : public View {
 public:
  JsonView(Output* out, Clock::time_point start) : out_(out), start_(start) {}

  void showMedia(const std::string& url) override {
    Json::Value json;
    json["event"] = "media";
    json["url"] = url;
    write(std::move(json), Clock::now(), {});
  }

  void show(const Event& event, const Status& status) override {
    write(play::toJson(event), event.at, status);
  }

  void showTracks(const std::vector<Track>& tracks) override {
    Json::Value json;
    json["event"] = "tracks";
    json["tracks"] = Json::arrayValue;
    for (const Track& track : tracks) {
      json["tracks"].append(toJson(track));
    }
    write(std::move(json), Clock::now(), {});
  }

  void showEnding(const Ending& ending, const Status& status) override {
    Json::Value json;
    json["event"] = "end";
    json["reason"] = ending.reason;
    json["exit"] = ending.exit_status;
    write(std::move(json), Clock::now(), status);
  }

 private:
  // "at": seconds since the start of the program; "position": where playback is at the report.
  void write(Json::Value json, Clock::time_point at, const Status& status) {
    json["at"] = secondsBetween(start_, at);
    if (status.position >= 0) {
      json["position"] = status.position;
    }
    out_->write(writeJson(json) + "\n");
  }

  Output* const out_;
  const Clock::time_point start_;
};

}  // namespace

std::string trackTable(const std::vector<Track>& tracks) {
  using Row = std::array<std::string, 6>;
  std::vector<Row> rows = {{"", "type", "index", "language", "kind", "details"}};
  for (const Track& track : tracks) {
    rows.push_back({track.selected ? "*" : "", kTypeNames[track.type], std::to_string(track.index),
                    track.language, track.kind, details(track)});
  }
  std::array<size_t, 6> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += printable(line) + "\n";
  }
  return table;
}

std::unique_ptr<View> makePlainView(Output* out, Clock::time_point start) {
  return std::make_unique<PlainView>(out, start);
}

std::unique_ptr<View> makeJsonView(Output* out, Clock::time_point start) {
  return std::make_unique<JsonView>(out, start);
}

}  // namespace play
