#include "apps/platform_check/annex_b.h"

#include <fstream>
#include <iterator>

namespace check {
namespace {

// The next start code at or after `from`, a zero byte before it included, or the end.
std::size_t nextUnit(const std::string& stream, std::size_t from) {
  static const std::string k_start_code("\0\0\1", 3);
  const std::size_t at = stream.find(k_start_code, from);
  if (at == std::string::npos) {
    return stream.size();
  }
  return at > from && stream[at - 1] == '\0' ? at - 1 : at;
}

// What comes with a slice's first macroblock, or stands before one, begins an access unit.
bool beginsPicture(const std::string& stream, std::size_t header, bool* slice) {
  const int type = stream[header] & 0x1f;
  *slice = type >= 1 && type <= 5;
  if (*slice) {
    // first_mb_in_slice is 0 when its Exp-Golomb code begins with a one.
    return header + 1 < stream.size() && (stream[header + 1] & 0x80) != 0;
  }
  return type >= 6 && type <= 9;
}

}  // namespace

std::vector<std::string> splitAccessUnits(const std::string& stream) {
  std::vector<std::string> units;
  std::size_t begin = nextUnit(stream, 0);
  bool has_slice = false;
  for (std::size_t at = begin; at < stream.size();) {
    const std::size_t header = stream.find('\1', at) + 1;
    const std::size_t next = nextUnit(stream, header);
    bool slice = false;
    if (header < stream.size() && beginsPicture(stream, header, &slice) && has_slice) {
      units.push_back(stream.substr(begin, at - begin));
      begin = at;
      has_slice = false;
    }
    has_slice = has_slice || slice;
    at = next;
  }
  if (has_slice) {
    units.push_back(stream.substr(begin));
  }
  return units;
}

std::vector<std::string> framesOf(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  return splitAccessUnits({std::istreambuf_iterator<char>(stream), {}});
}

}  // namespace check
