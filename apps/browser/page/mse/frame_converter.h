// Makes frames complete in themselves, which the library's players demand: what a container keeps
// beside its frames goes into them.
#ifndef APPS_BROWSER_PAGE_MSE_FRAME_CONVERTER_H_
#define APPS_BROWSER_PAGE_MSE_FRAME_CONVERTER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "apps/browser/page/mse/byte_reader.h"

namespace browser::mse {

class FrameConverter {
 public:
  // Frames pass as they are.
  FrameConverter() = default;

  // H.264 and HEVC: units with lengths become units with start codes, and parameter sets are put
  // before key frames. The records are those of ISO/IEC 14496-15. False: a broken record.
  bool setAvcConfiguration(ByteReader record);
  bool setHevcConfiguration(ByteReader record);

  // AAC: an ADTS header before each frame. The record is the AudioSpecificConfig of ISO/IEC
  // 14496-3. False: a broken record, or one that a header cannot express.
  bool setAacConfiguration(ByteReader record);

  // Of the AAC configuration. Unit: `aacRate` in hertz; both 0 when there is none.
  int aacRate() const;
  int aacChannels() const;

  // False for a broken frame; `converted` is then of no use.
  bool convert(const uint8_t* data, size_t size, bool is_key,
               std::vector<uint8_t>* converted) const;

 private:
  enum class Form { kPlain, kAvc, kHevc, kAac };

  bool addParameterSets(ByteReader* record, unsigned count);
  bool isDelimiter(uint8_t first_byte) const;
  bool isParameterSet(uint8_t first_byte) const;
  bool convertUnits(const uint8_t* data, size_t size, bool is_key,
                    std::vector<uint8_t>* converted) const;
  bool addAdtsHeader(size_t frame_size, std::vector<uint8_t>* converted) const;

  Form form_ = Form::kPlain;
  unsigned length_size_ = 4;             // of the lengths before units. Unit: bytes
  std::vector<uint8_t> parameter_sets_;  // with start codes
  unsigned aac_profile_ = 0;             // as the ADTS header has it
  unsigned aac_rate_index_ = 0;
  unsigned aac_channels_ = 0;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_FRAME_CONVERTER_H_
