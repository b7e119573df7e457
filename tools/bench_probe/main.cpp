// tarsel-bench-probe: times one operation of the program in-process, for
// bench/run, and prints one figure a line, one line per run.
//
//   tarsel-bench-probe startup|cindex|lookup DIR [--runs N]
//   tarsel-bench-probe filter DIR WORD [--runs N]
//   tarsel-bench-probe next DIR STEPS [--runs N]
//   tarsel-bench-probe typelist|disklist DIR [--runs N]
//   tarsel-bench-probe viewer FILE [--runs N]
//   tarsel-bench-probe rss DIR                  (peak resident MB)
//   tarsel-bench-probe left typelist|disklist DIR | left filter DIR WORD
//                                               (MB of files resident after it)
//   tarsel-bench-probe keys DIR OUT             (the sort baseline's input)
//   tarsel-bench-probe viewfile FILE BYTES      (a file for the viewer)
//
// DIR is a catalogue directory (TARSEL.DBF, DBTYPES.DBF and their memos).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "tools/bench_probe/probe_measures.h"

namespace {

using namespace tarsel::probe;

int usage() {
  std::fputs(
      "usage: tarsel-bench-probe startup|cindex|lookup|typelist|disklist DIR | filter DIR WORD |\n"
      "       next DIR STEPS | viewer FILE | rss DIR | keys DIR OUT | viewfile FILE BYTES   [--runs N]\n"
      "       left typelist|disklist DIR | left filter DIR WORD\n",
      stderr);
  return 2;
}

void repeat(int runs, const std::function<double()>& measure) {
  for (int i = 0; i < runs; ++i) std::printf("%.4f\n", measure());
}

// The megabytes of files resident after one run of a pass.
int left_after(const std::vector<std::string>& a) {
  double left = 0;
  if (a.size() >= 3 && a[1] == "typelist")
    report_ms(a[2], "1", &left);
  else if (a.size() >= 3 && a[1] == "disklist")
    report_ms(a[2], "2\r", &left);
  else if (a.size() >= 4 && a[1] == "filter")
    free_text_search_ms(a[2], a[3], &left);
  else
    return usage();
  std::printf("%.1f\n", left);
  return 0;
}

int dispatch(const std::vector<std::string>& a, int runs) {
  const std::string& what = a[0];
  if (what == "left") return left_after(a);
  const fs::path path = a[1];
  if (what == "startup")
    repeat(runs, [&] { return start_up_to_menu_ms(path); });
  else if (what == "cindex")
    repeat(runs, [&] { return cindex_ms(path); });
  else if (what == "lookup")
    repeat(runs, [&] { return name_lookup_ms(path); });
  else if (what == "typelist")
    repeat(runs, [&] { return report_ms(path, "1"); });
  else if (what == "disklist")
    repeat(runs, [&] { return report_ms(path, "2\r"); });
  else if (what == "viewer")
    repeat(runs, [&] { return viewer_open_and_end_ms(path); });
  else if (what == "rss")
    std::printf("%.1f\n", browse_every_lookup_peak_mb(path));
  else if (a.size() < 3)
    return usage();
  else if (what == "filter")
    repeat(runs, [&] { return free_text_search_ms(path, a[2]); });
  else if (what == "next")
    repeat(runs, [&] { return next_record_ms(path, std::atoi(a[2].c_str())); });
  else if (what == "keys")
    write_catalogue_keys(path, a[2]);
  else if (what == "viewfile")
    write_view_file(path, std::strtoull(a[2].c_str(), nullptr, 10));
  else
    return usage();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else
      args.push_back(arg);
  }
  if (args.size() < 2 || runs < 1) return usage();
  try {
    return dispatch(args, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarsel-bench-probe: %s\n", e.what());
    return 1;
  }
}
