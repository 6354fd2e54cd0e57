#include "apps/play/views.h"

#include <algorithm>
#include <array>

namespace play {
namespace {

constexpr const char* kTypeNames[] = {"video", "audio", "subtitle"};

double SecondsBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

std::string Details(const Track& track) {
  const auto size = [](int pixels) { return pixels > 0 ? std::to_string(pixels) : "?"; };
  std::string text;
  if (track.type == vexa::TRACK_TYPE_VIDEO) {
    text = size(track.width) + "x" + size(track.height);
  } else if (track.type == vexa::TRACK_TYPE_AUDIO) {
    text = std::to_string(track.channels) + " channels";
    if (track.for_impaired) text += ", audio description";
  } else if (track.for_impaired) {
    text = "hard of hearing";
  }
  return track.label.empty() ? text : text + (text.empty() ? "" : ", ") + track.label;
}

Json::Value ToJson(const Track& track) {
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
  if (track.type == vexa::TRACK_TYPE_AUDIO) json["channels"] = track.channels;
  return json;
}

class PlainView final : public View {
 public:
  PlainView(std::FILE* out, Clock::time_point start) : out_(out), start_(start) {}

  void Show(const Event& event, const Status& status) override {
    const std::string text = Describe(event);
    if (status.position < 0) {
      std::fprintf(out_, "%8.3f           %s\n", At(event), text.c_str());
    } else {
      std::fprintf(out_, "%8.3f %8.3f  %s\n", At(event), status.position, text.c_str());
    }
    std::fflush(out_);
  }

  void ShowTracks(const std::vector<Track>& tracks) override {
    std::fputs(TrackTable(tracks).c_str(), out_);
    std::fflush(out_);
  }

 private:
  double At(const Event& event) const { return SecondsBetween(start_, event.at); }

  std::FILE* const out_;
  const Clock::time_point start_;
};

class JsonView final : public View {
 public:
  JsonView(std::FILE* out, Clock::time_point start) : out_(out), start_(start) {}

  void Show(const Event& event, const Status& status) override {
    Write(play::ToJson(event), event.at, status);
  }

  void ShowTracks(const std::vector<Track>& tracks) override {
    Json::Value json;
    json["event"] = "tracks";
    json["tracks"] = Json::arrayValue;
    for (const Track& track : tracks) json["tracks"].append(ToJson(track));
    Write(std::move(json), Clock::now(), {});
  }

  void ShowEnding(const Ending& ending, const Status& status) override {
    Json::Value json;
    json["event"] = "end";
    json["reason"] = ending.reason;
    json["exit"] = ending.exit_status;
    Write(std::move(json), Clock::now(), status);
  }

 private:
  // "at": seconds since the start of the program; "position": where playback is when it is told.
  void Write(Json::Value json, Clock::time_point at, const Status& status) {
    json["at"] = SecondsBetween(start_, at);
    if (status.position >= 0) json["position"] = status.position;
    std::fprintf(out_, "%s\n", WriteJson(json).c_str());
    std::fflush(out_);
  }

  std::FILE* const out_;
  const Clock::time_point start_;
};

}  // namespace

std::string TrackTable(const std::vector<Track>& tracks) {
  using Row = std::array<std::string, 6>;
  std::vector<Row> rows = {{"", "type", "index", "language", "kind", "details"}};
  for (const Track& track : tracks) {
    rows.push_back({track.selected ? "*" : "", kTypeNames[track.type], std::to_string(track.index),
                    track.language, track.kind, Details(track)});
  }
  std::array<size_t, 6> widths{};
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += Printable(line) + "\n";
  }
  return table;
}

std::unique_ptr<View> MakePlainView(std::FILE* out, Clock::time_point start) {
  return std::make_unique<PlainView>(out, start);
}

std::unique_ptr<View> MakeJsonView(std::FILE* out, Clock::time_point start) {
  return std::make_unique<JsonView>(out, start);
}

}  // namespace play
