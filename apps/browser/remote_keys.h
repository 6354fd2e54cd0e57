// The keys of a remote control: their names and codes in pages, and the PC keys that stand for
// them.
#ifndef APPS_BROWSER_REMOTE_KEYS_H_
#define APPS_BROWSER_REMOTE_KEYS_H_

#include <optional>
#include <string_view>

namespace browser {

// The code that a page gets for "VK_RED", or for "403"; none for other texts.
std::optional<int> keyCodeOf(std::string_view name);

// The code for a key of the keyboard, named by its X keysym; none where a television has no such
// key.
std::optional<int> keyCodeOfKeysym(unsigned int keysym);

}  // namespace browser

#endif  // APPS_BROWSER_REMOTE_KEYS_H_
