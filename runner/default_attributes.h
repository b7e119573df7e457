#pragma once
// The fixed attributes of every interrupt vector at the start of a call:
// which vectors are redirected while the child runs, which are set back
// afterwards, and which may not be aimed at the null handler.
#include <array>
#include <cstdint>

namespace tarsel::runner {

std::array<std::uint16_t, 256> default_vector_attributes();

}  // namespace tarsel::runner
