#pragma once
// ECNPARSE: wraps a product description for the type listing. The first
// piece goes on the entry's line behind its 31-column prefix (up to 45
// characters); up to five continuation lines of up to 64 characters follow,
// each as a new line (CR LF) after 14 blanks. Lines break after a blank,
// comma, semicolon, colon, slash or hyphen, which stays at the end of its
// piece; text that offers no break character where one is needed is not
// written, so at most 361 characters of a description appear.
#include <string>
#include <string_view>

namespace tarsel::reports {

inline constexpr std::string_view kBreakCharacters = " ,;:/-";
inline constexpr int kWrapWidth = 78;   // WIDTH
inline constexpr int kWrapStart = 32;   // START
inline constexpr int kWrapIndent = 14;  // INDENT
inline constexpr int kWrapRepeats = 5;

// The bytes that wrapping `description` (its trailing blanks already
// removed by the caller) adds to the listing, appended to `out`.
void ECNPARSE(std::string_view description, std::string& out);
std::string ECNPARSE(std::string_view description);

}  // namespace tarsel::reports
