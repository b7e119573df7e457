#pragma once
// The public settings that the entry procedure creates before anything else
// runs, their values in this edition, and the edition test.
#include <array>
#include <string_view>

namespace tarsel::catalogue {

namespace setting {
inline constexpr std::string_view kNorm = "NORM";
inline constexpr std::string_view kHi = "HI";
inline constexpr std::string_view kReverse = "REVERSE";
inline constexpr std::string_view kDatabase = "DATABASE";
inline constexpr std::string_view kTitle = "TITLE";
inline constexpr std::string_view kCopyrightNotice = "CNOTICE";
inline constexpr std::string_view kDefZip = "DEFZIP";
inline constexpr std::string_view kDefWork = "DEFWORK";
inline constexpr std::string_view kDefZipDrive = "DEFZIPDRIV";
inline constexpr std::string_view kDefZipDir = "DEFZIPDIR";
}  // namespace setting

// Every public setting; each holds logical false until it is assigned.
inline constexpr std::array<std::string_view, 10> kPublicSettings = {
    setting::kNorm,     setting::kHi,      setting::kReverse,
    setting::kDatabase, setting::kTitle,   setting::kCopyrightNotice,
    setting::kDefZip,   setting::kDefWork, setting::kDefZipDrive,
    setting::kDefZipDir};

// The colour texts of NORM, HI and REVERSE.
struct Colours {
  std::string_view norm;
  std::string_view hi;
  std::string_view reverse;
};
inline constexpr Colours kColourDisplay{"w/b", "+gr/b", "n/w"};
inline constexpr Colours kMonochromeDisplay{"w/n", "+wu/n", "n/w"};
inline constexpr const Colours& colours(bool colour_display) {
  return colour_display ? kColourDisplay : kMonochromeDisplay;
}

// This edition's DATABASE and TITLE; CNOTICE follows TITLE directly.
inline constexpr std::string_view kDatabase = "Tarsel";
inline constexpr std::string_view kTitle = "Tarsel Utility Directory";
inline constexpr std::string_view kCopyrightNotice = ", (c) 2026 Tarsel";

// The combined-catalogue edition, in which products and file types also
// carry LIBRARY.
inline constexpr std::string_view kOmnibus = "OMNIBUS";
// True when DATABASE equals "OMNIBUS" with exactness off: it begins with
// those seven letters (case matters; "OMNIBUS2" counts, "Omnibus" does not).
bool is_omnibus(std::string_view database);

}  // namespace tarsel::catalogue
