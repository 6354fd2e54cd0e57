#include "apps/browser/remote_keys.h"

#include <charconv>

namespace browser {
namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

// As the platforms of televisions number them; page/js/keys.js shows the same to pages.
constexpr NamedKey kNames[] = {
    {"VK_LEFT", 37},
    {"VK_UP", 38},
    {"VK_RIGHT", 39},
    {"VK_DOWN", 40},
    {"VK_ENTER", 13},
    {"VK_BACK", 461},
    {"VK_RED", 403},
    {"VK_GREEN", 404},
    {"VK_YELLOW", 405},
    {"VK_BLUE", 406},
    {"VK_PLAY", 415},
    {"VK_PAUSE", 19},
    {"VK_STOP", 413},
    {"VK_FAST_FWD", 417},
    {"VK_REWIND", 412},
    {"VK_TRACK_NEXT", 425},
    {"VK_TRACK_PREV", 424},
    {"VK_PLAY_PAUSE", 463},
    {"VK_INFO", 457},
    {"VK_GUIDE", 458},
    {"VK_TELETEXT", 459},
    {"VK_SUBTITLE", 460},
    {"VK_PAGE_UP", 33},
    {"VK_PAGE_DOWN", 34},
    {"VK_HOME", 36},
    {"VK_END", 35},
    {"VK_MENU", 462},
    {"VK_CHANNEL_UP", 427},
    {"VK_CHANNEL_DOWN", 428},
    {"VK_VOLUME_UP", 447},
    {"VK_VOLUME_DOWN", 448},
    {"VK_MUTE", 449},
    {"VK_RECORD", 416},
    {"VK_EXIT", 27},
    {"VK_AUDIO_DESCRIPTION", 465},
};

struct KeyboardKey {
  unsigned int keysym;
  int code;
};

constexpr KeyboardKey kKeyboard[] = {
    {0xff51, 37},
    {0xff52, 38},
    {0xff53, 39},
    {0xff54, 40},  // arrows
    {0xff0d, 13},
    {0xff8d, 13},  // Return, Enter of the keypad
    {0xff08, 461},
    {0xff1b, 461},  // Backspace, Escape: back
    {0xffbe, 403},
    {0xffbf, 404},
    {0xffc0, 405},
    {0xffc1, 406},  // F1 to F4: the
                    // colours
    {0xffc2, 415},
    {0xffc3, 19},
    {0xffc4, 413},  // F5 play, F6 pause, F7 stop
    {0xffc5, 412},
    {0xffc6, 417},
    {0xffc7, 457},  // F8 rewind, F9 forward, F10 info
    {0xff55, 33},
    {0xff56, 34},
    {'s', 460},
    {'t', 459},
    {'g', 458},
    {0x1008ff14, 415},
    {0x1008ff31, 19},
    {0x1008ff15, 413},  // keys of media keyboards
    {0x1008ff17, 425},
    {0x1008ff16, 424},
    {0x1008ff3e, 412},
    {0x1008ff97, 417},
};

}  // namespace

std::optional<int> keyCodeOf(std::string_view name) {
  int code = 0;
  const char* const end = name.data() + name.size();
  const auto [stopped, error] = std::from_chars(name.data(), end, code);
  if (error == std::errc() && stopped == end && code > 0) {
    return code;
  }
  if (name.size() == 4 && name.substr(0, 3) == "VK_" && name[3] >= '0' && name[3] <= '9') {
    return name[3];
  }
  for (const NamedKey& key : kNames) {
    if (key.name == name) {
      return key.code;
    }
  }
  return std::nullopt;
}

std::optional<int> keyCodeOfKeysym(unsigned int keysym) {
  if (keysym >= '0' && keysym <= '9') {
    return static_cast<int>(keysym);
  }
  if (keysym >= 0xffb0 && keysym <= 0xffb9) {  // digits of the keypad
    return static_cast<int>(keysym - 0xffb0 + '0');
  }
  for (const KeyboardKey& key : kKeyboard) {
    if (key.keysym == keysym) {
      return key.code;
    }
  }
  return std::nullopt;
}

}  // namespace browser
