// The fuzzer's way into the target that the build names.
#include <cstddef>
#include <cstdint>

void FUZZ_TARGET(const uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FUZZ_TARGET(data, size);
  return 0;
}
