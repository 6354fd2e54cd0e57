#include "tests/fuzz/trace_targets.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/trace/account.h"
#include "apps/trace/check/breaches.h"

namespace {

void demand(bool kept, const char* promise) {
  if (!kept) {
    fprintf(stderr, "broken: %s\n", promise);
    abort();
  }
}

}  // namespace

void fuzzTrace(const uint8_t* data, std::size_t size) {
  try {
    const trace::Trace read =
        trace::Trace::parse(std::string(reinterpret_cast<const char*>(data), size));
    const trace::Account account(read);
    for (std::size_t i = 0; i < read.events.size(); ++i) {
      demand(!(account.call(i) + account.time(i)).empty(), "a line for every record");
      static_cast<void>(account.result(i));
    }
    for (const trace::Breach& breach : trace::findBreaches(account)) {
      demand(breach.event < read.events.size() && !breach.why.empty(), "a breach has a place");
    }
    const trace::Trace packed = trace::Trace::parse(read.packed());
    demand(packed.events.size() == read.events.size(), "a packed recording has the same records");
  } catch (const trace::TraceError& error) {
    demand(error.what()[0] != '\0', "a refusal has a text");
  }
}
