// Keeps the engine's set of GStreamer elements as it was before the page's engine used any.
#ifndef APPS_BROWSER_PAGE_ENGINE_REGISTRY_H_
#define APPS_BROWSER_PAGE_ENGINE_REGISTRY_H_

namespace browser {

// Once, before the first player: the platform makes no window of its own, and what is printed in
// this process goes to standard error.
void prepareEngine();

// Before every load: the page's engine, once it has looked for media of its own, has put a source
// of its own before ours and the demuxers of HLS and DASH out of use, for the whole process.
void protectEngineRegistry();

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_ENGINE_REGISTRY_H_
