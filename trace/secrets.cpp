#include "trace/secrets.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "trace/format.h"

namespace trace {
namespace {

using View = std::string_view;

constexpr View kOpen = "<CustomData>";
constexpr View kClose = "</CustomData>";
constexpr View kBegin = "secret-";

constexpr std::pair<View, bool SecretsKept::*> kNames[] = {
    {"url-credentials", &SecretsKept::url_credentials},
    {"custom-data", &SecretsKept::custom_data},
    {"licence-request", &SecretsKept::licence_request},
    {"licence-answer", &SecretsKept::licence_answer},
};

// What may stand between "://" and '@'.
bool isAuthority(char c) { return c > ' ' && c != '/' && c != '?' && c != '#' && c != '<'; }

}  // namespace

bool SecretsKept::parse(View names, SecretsKept* kept) {
  bool known = true;
  while (!names.empty()) {
    const View name = names.substr(0, names.find(','));
    names.remove_prefix(std::min(names.size(), name.size() + 1));
    const auto* const row = std::find_if(std::begin(kNames), std::end(kNames),
                                         [&](const auto& each) { return each.first == name; });
    if (row != std::end(kNames)) {
      kept->*row->second = true;
    } else {
      known = false;
    }
  }
  return known;
}

std::string replacementOf(View secret) {
  char unit[20];
  const int length = snprintf(unit, sizeof(unit), "secret-%08x-", checksum(secret));
  std::string text;
  while (text.size() < secret.size()) {
    text.append(
        unit, std::min<std::size_t>(static_cast<std::size_t>(length), secret.size() - text.size()));
  }
  return text;
}

bool isReplacement(View text) {
  const View begin = text.substr(0, kBegin.size());
  return !text.empty() && begin == kBegin.substr(0, begin.size());
}

std::string withoutCredentials(View text) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = text.find("://", at);
    if (begin == View::npos) {
      return result.append(text.substr(at));
    }
    const std::size_t start = begin + 3;
    std::size_t end = start;
    std::size_t sign = View::npos;
    for (; end < text.size() && isAuthority(text[end]); ++end) {
      sign = text[end] == '@' ? end : sign;
    }
    result.append(text.substr(at, start - at));
    at = start;
    if (sign != View::npos) {
      result += replacementOf(text.substr(start, sign - start));
      at = sign;
    }
  }
  return result;
}

std::string withoutCustomData(View text) {
  std::string result;
  for (;;) {
    const std::size_t open = text.find(kOpen);
    if (open == View::npos) {
      return result.append(text);
    }
    const std::size_t begin = open + kOpen.size();
    // An element that is not closed is a secret up to the end.
    const std::size_t end = std::min(text.find(kClose, begin), text.size());
    result.append(text.substr(0, begin));
    result += replacementOf(text.substr(begin, end - begin));
    text.remove_prefix(end);
  }
}

std::string withoutAnswer(View text) {
  std::string result;
  while (!text.empty()) {
    std::size_t next = text.size();
    View tag;
    for (const View each : {kOpen, kClose, View("soap:Fault")}) {
      const std::size_t at = text.find(each);
      if (at < next) {
        next = at;
        tag = each;
      }
    }
    result += replacementOf(text.substr(0, next));
    result.append(tag);
    text.remove_prefix(next + tag.size());
  }
  return result;
}

std::string withoutSecrets(View line, const SecretsKept& kept) {
  std::string result(line);
  if (!kept.url_credentials && line.find("://") != View::npos) {
    result = withoutCredentials(result);
  }
  if (kept.custom_data) {
    return result;
  }
  if (line.find(kOpen) != View::npos) {
    result = withoutCustomData(result);
  }
  constexpr View kLabel = "custom_data:";
  const std::size_t at = result.find(kLabel);
  if (at != std::string::npos) {
    const std::size_t begin = at + kLabel.size();
    // The line end is the log's own.
    const std::size_t end = result.find_last_not_of('\n') + 1;
    if (end > begin) {
      result.replace(begin, end - begin, replacementOf(View(result).substr(begin, end - begin)));
    }
  }
  return result;
}

}  // namespace trace
