#include "apps/platform_check/selection.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>

#include "apps/platform_check/adts.h"
#include "apps/platform_check/annex_b.h"
#include "apps/platform_check/implementations.h"
#include "apps/platform_check/url_player.h"
#include "vexa_drm_engine.h"
#include "vexa_mse_engine.h"

namespace check {
namespace {

constexpr std::array<const char*, 4> kAreaNames = {"url", "mse", "drm", "config"};

constexpr double kShortest = 5;  // of a clip. Unit: seconds.
constexpr char kFileScheme[] = "file://";

bool matches(const Rule& rule, std::size_t number, const std::string& pattern) {
  return pattern == std::to_string(number) || fnmatch(pattern.c_str(), rule.text.name, 0) == 0;
}

// Runs in a process of its own: what it finds out there comes back as the reason of its end.
void probe(Area area) {
  VexaMediaInitParam param = {nullptr, 0, 0, 0, "/tmp/output.log", 4, 2};
  void* player = nullptr;
  switch (area) {
    case Area::kUrl:
      if (vexa_media_init(&param) != 0) {
        skip("the platform has no URL engine: vexa_media_init failed");
      }
      if (vexa_media_player_create(&player) != 0) {
        skip("the platform has no URL engine: vexa_media_player_create failed");
      }
      break;
    case Area::kMse:
      if (vexa_mse_player_create(&player) != 0) {
        skip("the platform has no MSE engine: vexa_mse_player_create failed");
      }
      break;
    case Area::kDrm:
      if (vexa_drm_init() != 0) {
        skip("the platform has no DRM engine: vexa_drm_init failed");
      }
      break;
    case Area::kConfig:
      break;
  }
}

std::string complaintAboutFile(const char* option, const std::string& url) {
  if (!url.empty() && url.find(':') == std::string::npos) {
    return std::string(option) + ": " + url + " is no URL; a file is file://" +
           std::filesystem::absolute(url).string();
  }
  if (url.compare(0, std::size(kFileScheme) - 1, kFileScheme) != 0) {
    return "";
  }
  const std::string path = url.substr(std::size(kFileScheme) - 1);
  std::error_code error;
  if (path.find('%') == std::string::npos && std::filesystem::file_size(path, error) == 0) {
    return std::string(option) + ": " + path + " is empty";
  }
  return error ? std::string(option) + ": " + path + ": " + error.message() : "";
}

// What the engine itself says of the clip. An engine that says nothing breaks rules.
void examineClip(const Options& options) {
  UrlPlayer player;
  if (vexa_media_player_load(player.handle(), options.media.c_str()) != 0) {
    return;
  }
  Reports& reports = player.reports();
  for (const Time begin = now(); secondsSince(begin) < 8 && reports.count(Kind::kError) == 0 &&
                                 reports.count(Kind::kState, 4) == 0;) {
    elapse(milliseconds(5));
  }
  double seconds = 0;
  if (reports.count(Kind::kState, 4) == 0 ||
      vexa_media_player_get_duration(player.handle(), &seconds) != 0) {
    return;
  }
  if (seconds < kShortest) {
    skip("--media: the engine says %.10g s; a clip of %g s or more is needed", seconds, kShortest);
  }
  if (reports.count(Kind::kSize) == 0) {
    unsigned int count = 0;
    if (vexa_media_player_get_track_count(player.handle(), VEXA_MEDIA_PLAYER_TRACK_VIDEO, &count) ==
            0 &&
        count == 0) {
      skip("--media: the engine finds no video in the clip");
    }
  }
}

std::string complaintAboutFrames(const std::string& file) {
  const std::size_t count = framesOf(file).size();
  return count < kFewestFrames
             ? "--h264: " + file + " has " + std::to_string(count) + " frames in Annex B form; " +
                   std::to_string(kFewestFrames) + " are needed"
             : "";
}

std::string complaintAboutSound(const std::string& file) {
  const Sound sound = soundOf(file);
  if (sound.frames.size() < kFewestSoundFrames) {
    return "--adts: " + file + " has " + std::to_string(sound.frames.size()) +
           " frames with ADTS headers; " + std::to_string(kFewestSoundFrames) + " are needed";
  }
  return sound.rate == 0 || sound.channels == 0
             ? "--adts: " + file + " does not say its rate or its channels"
             : "";
}

}  // namespace

const char* nameOf(Area area) { return kAreaNames[static_cast<std::size_t>(area)]; }

std::vector<Rule> allRules() {
  std::vector<Implementation> implementations;
  for (const auto& group :
       {urlCallRules(), urlCopyRules(), urlMediaRules(), urlPlayRules(), urlServerRules(),
        urlContentRules(), urlStateRules(), urlThreadRules(), mseQueueRules(), mseRules(),
        mseSoundRules(), drmRules(), configRules(), leakRules()}) {
    implementations.insert(implementations.end(), group.begin(), group.end());
  }
  std::vector<Rule> rules;
  for (const RuleText& text : kRules) {
    const auto found = std::find_if(
        implementations.begin(), implementations.end(),
        [&text](const Implementation& row) { return std::string(row.name) == text.name; });
    if (found == implementations.end()) {
      fprintf(stderr, "vexa-platform-check: nothing runs for the rule %s\n", text.name);
      abort();
    }
    rules.push_back({text, found->run, found->needs});
  }
  return rules;
}

std::vector<Rule> select(const std::vector<Rule>& rules, const Selection& selection,
                         std::string* complaint) {
  for (const std::string& pattern : selection.only) {
    std::size_t number = 0;
    if (std::none_of(rules.begin(), rules.end(),
                     [&](const Rule& rule) { return matches(rule, ++number, pattern); })) {
      *complaint = "--only: no rule is called " + pattern;
      return {};
    }
  }
  std::vector<Rule> chosen;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const auto& areas = selection.areas;
    const bool in_area = areas.empty() || std::find(areas.begin(), areas.end(),
                                                    nameOf(rules[i].text.area)) != areas.end();
    const bool is_named =
        selection.only.empty() ||
        std::any_of(selection.only.begin(), selection.only.end(),
                    [&](const std::string& pattern) { return matches(rules[i], i + 1, pattern); });
    if (in_area && is_named) {
      chosen.push_back(rules[i]);
    }
  }
  return chosen;
}

std::string whyNotApplicable(Area area, const Options& options) {
  const Outcome outcome = runApart(options, [area] { probe(area); });
  return outcome.verdict == Verdict::kSkip ? outcome.why : "";
}

std::string complaintAboutInputs(const Options& options) {
  for (const auto& [option, url] :
       {std::pair("--media", options.media), std::pair("--tracks", options.tracks)}) {
    std::string complaint = complaintAboutFile(option, url);
    if (!complaint.empty()) {
      return complaint;
    }
  }
  if (!options.h264.empty()) {
    std::string complaint = complaintAboutFrames(options.h264);
    if (!complaint.empty()) {
      return complaint;
    }
  }
  if (!options.adts.empty()) {
    std::string complaint = complaintAboutSound(options.adts);
    if (!complaint.empty()) {
      return complaint;
    }
  }
  if (!options.media.empty() && whyNotApplicable(Area::kUrl, options).empty()) {
    const Outcome outcome = runApart(options, [&options] { examineClip(options); });
    return outcome.verdict == Verdict::kSkip ? outcome.why : "";
  }
  return "";
}

}  // namespace check
