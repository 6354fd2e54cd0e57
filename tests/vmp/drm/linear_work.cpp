// Escapes an address of as many '&' as the argument says, for a counter of instructions.
#include <cstdlib>
#include <string>

#include "vmp/drm/playready_message.h"

int main(int, char** argv) {
  const std::string url(std::strtoul(argv[1], nullptr, 10), '&');
  const std::string escaped = vexa::escapeLaUrl("<LA_URL>" + url + "</LA_URL>");
  return escaped.size() == 5 * url.size() + 17 ? 0 : 1;
}
