// What a page asks the viewer: a television without a pointer has no boxes for it.
#ifndef APPS_BROWSER_PROMPTS_H_
#define APPS_BROWSER_PROMPTS_H_

#include <webkit2/webkit2.h>

namespace browser {

// Makes a view answer every question of its pages by itself, at once: the text of `alert` goes to
// standard error, `confirm` is confirmed, `prompt` gets its default, a page may always be left;
// devices, passwords, files and printers are refused. A page never waits for a person.
void answerPrompts(WebKitWebView* view);

}  // namespace browser

#endif  // APPS_BROWSER_PROMPTS_H_
