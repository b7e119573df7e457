// tarsel-demo: writes a demo disc for Tarsel.
//
//   tarsel-demo --out DIR [--program PATH] [--products N] [--large N [--wide]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/demo/demo_disc.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tarsel-demo --out DIR [--program PATH_TO_TARSEL] [--products N] [--large N [--wide]]\n"
    "Writes DIR/CAT (catalogue, readme, a link to the program) and DIR/ARCHIVES\n"
    "(a zip archive for most products). --large N writes N generated products\n"
    "and no archives, for benchmarks; --wide gives them descriptions of several\n"
    "KB and 600 type codes.\n";

// Help that was asked for goes to standard output, help after a wrong call to standard error; the
// code is returned so that main can pass it on.
int usage(int code) {
  std::fwrite(kUsage.data(), 1, kUsage.size(), code ? stderr : stdout);
  return code;
}

// Empty text and 0 fail on the value, 12x on the character where strtoul stopped; out is
// overwritten even then.
bool count_of(const char* text, unsigned long& out) {
  char* end = nullptr;
  out = std::strtoul(text, &end, 10);
  return end && *end == '\0' && out > 0;
}

}  // namespace

// Exit codes: 0 for a written disc or --help, 1 when writing fails, 2 for a wrong call.
int main(int argc, char** argv) {
  tarsel::demo::DiscOptions options;
  // An option takes its value by advancing i, and only after its name has matched. A missing value
  // or a bad count matches no later branch and ends in usage(2). --wide has an effect only
  // together with --large.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    unsigned long n = 0;
    if (arg == "--help") return usage(0);
    if (arg == "--out" && has_value) {
      options.out = argv[++i];
    } else if (arg == "--program" && has_value) {
      options.program = argv[++i];
    } else if (arg == "--products" && has_value && count_of(argv[++i], n)) {
      options.products = n;
    } else if (arg == "--large" && has_value && count_of(argv[++i], n)) {
      options.large = static_cast<std::uint32_t>(n);
    } else if (arg == "--wide") {
      options.shape = tarsel::generator::Shape::kWide;
    } else {
      return usage(2);
    }
  }
  if (options.out.empty()) return usage(2);
  const tarsel::Status s = tarsel::demo::write_demo_disc(options);
  if (!s.ok()) {
    std::fprintf(stderr, "tarsel-demo: %s\n", s.message().c_str());
    return 1;
  }
  std::printf("Demo disc written to %s\n", options.out.c_str());
  return 0;
}
