/*
 * Computes a gradient segment's index range and the channel step per index.
 */
#include "wizard/palette_generator.h"


namespace teinvox {

PaletteSegment palette_segment(std::int16_t colour_count, std::int16_t k) {
  const std::int32_t runs = std::int32_t{colour_count} - 1;
  const std::int32_t run_length = 256 / runs;
  // The end multiplies before dividing, so segments can overlap: count 8 gives 181..219 for k=7,
  // then 217..256.
  return {(std::int32_t{k} - 2) * run_length + 1, (std::int32_t{k} - 1) * 256 / runs};
}

float channel_step(std::int16_t colour_count) {
  return static_cast<float>(std::int32_t{colour_count} - 1) * 0.25f;
}

}  // namespace teinvox
