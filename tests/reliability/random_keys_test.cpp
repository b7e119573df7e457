// A long random run: 20,000 keys from a fixed seed, weighted towards the
// keys the screens read, pressed through the whole program on the fixture
// catalogue with archives to view and copy, a README and a printer. The
// program is started again whenever it ends. Nothing may crash (the suite
// also runs under AddressSanitizer), and the catalogue files stay the same
// byte for byte; index, report and conversion files, the saved answers and
// the work directory are written by design.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>

#include "platform/keystroke.h"
#include "services/tables/mem_file.h"
#include "services/tables/table.h"
#include "tests/reliability/reliability_world.h"
#include "util/ascii.h"

namespace tarsel::reliability {
namespace {

constexpr int kKeys = 20000;
constexpr std::uint32_t kSeed = 20261222;

// One key drawn with the weights below.
platform::KeyStroke random_key(std::mt19937& rng) {
  namespace s = platform::scan;
  static constexpr std::uint8_t kMoves[] = {s::kUp,   s::kDown, s::kLeft,     s::kRight,    s::kPgUp,
                                            s::kPgDn, s::kHome, s::kEnd,      s::kCtrlPgUp, s::kCtrlPgDn,
                                            s::kIns,  s::kDel,  s::kCtrlHome, s::kCtrlEnd};
  static constexpr char kScreenLetters[] = "VCMNPXRHDALYyn";
  const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
  auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  if (pick < 18) return {static_cast<std::uint8_t>('0' + any(10)), 0};  // menu choices
  if (pick < 30) return {static_cast<std::uint8_t>(kScreenLetters[any(14)]), 0};
  if (pick < 40) return {static_cast<std::uint8_t>('A' + any(26) + (any(2) ? 32 : 0)), 0};
  if (pick < 52) return {13, s::kEnter};
  if (pick < 60) return {27, s::kEsc};
  if (pick < 86) return {0, kMoves[any(sizeof kMoves)]};
  if (pick < 89) return {8, s::kBackspace};
  if (pick < 91) return {9, s::kTab};
  if (pick < 93) return {0, static_cast<std::uint8_t>(s::kF1 + any(10))};
  if (pick < 95) return {static_cast<std::uint8_t>(any(32)), 0};  // control characters
  if (pick < 97) return {static_cast<std::uint8_t>(32 + any(96)), 0};
  return {static_cast<std::uint8_t>(128 + any(128)), 0};  // code page 437 letters and frames
}

// What marks each screen of the program.
const std::pair<std::string, std::string> kScreens[] = {
    {"main menu", "R  Return (exit this program)"},
    {"record screen", "Entry last updated"},
    {"type pick list", "Use arrow keys to highlight the type you"},
    {"browse", "Select with arrow keys PgUp,PgDn"},
    {"about screen", "*** The Norvane Software Libraries ***"},
    {"archive location", "located?"},
    {"archive file list", "Highlight file with cursor control"},
    {"copy target", "be copied?"},
    {"reports menu", "Reports and Conversion Menu"},
    {"README viewer", "Press <Esc> key to exit."},
    {"index builder", "Indexing by:"},
    {"not found", "Not found; Strike any key"},
};

// The headless terminal with one twist: at the main menu a key that would
// end the program (Esc, Enter on the preset R, R) is mostly turned into a
// menu choice, so that the run spends its keys inside the screens rather
// than in starting again.
class MenuKeepingTerminal : public platform::HeadlessTerminal {
 public:
  inline static int helper_keys_ = 0;  // keys typed at the location prompt
  MenuKeepingTerminal(std::mt19937& rng, std::map<std::string, int>& visits) : rng_(rng), visits_(visits) {}
  // Notes which screens were shown: each screen counts once per arrival.
  void present(const platform::Cells& cells, platform::CursorState cursor) override {
    HeadlessTerminal::present(cells, cursor);
    const std::string text = screen_text();
    std::string shown;
    for (const auto& [screen, mark] : kScreens)
      if (text.find(mark) != std::string::npos) shown += screen;
    if (shown != last_) {
      ++visits_[shown];
      at_new_location_prompt_ = shown.find("archive location") != std::string::npos;
    }
    last_ = shown;
  }
  std::optional<platform::KeyStroke> read_key(int timeout_ms) override {
    if (!typed_.empty()) {
      const char c = typed_.front();
      typed_.erase(0, 1);
      ++helper_keys_;
      return platform::KeyStroke{static_cast<std::uint8_t>(c), 0};
    }
    if (at_new_location_prompt_ && timeout_ms != 0) {
      // Half the time the user answers with the archive directory, so that
      // archives are unpacked and listed, not only missed.
      at_new_location_prompt_ = false;
      if (std::uniform_int_distribution<int>(0, 1)(rng_)) typed_ = "C:\\ZIPS" + std::string(23, ' ');
      if (!typed_.empty()) return read_key(timeout_ms);
    }
    auto key = HeadlessTerminal::read_key(timeout_ms);
    if (!key || !at_main_menu() || !ends_program(*key)) return key;
    if (std::uniform_int_distribution<int>(0, 99)(rng_) < 3) return key;
    static constexpr char kChoices[] = "1234567890H";
    return platform::KeyStroke{
        static_cast<std::uint8_t>(kChoices[std::uniform_int_distribution<int>(0, 10)(rng_)]), 0};
  }

 private:
  bool at_main_menu() const {
    return row_text(19).find("Enter selection:") != std::string::npos &&
           row_text(17).find("R  Return (exit this program)") != std::string::npos;
  }
  static bool ends_program(platform::KeyStroke k) {
    return k.ascii == 27 || k.ascii == 13 || k.ascii == 'R' || k.ascii == 'r';
  }
  std::mt19937& rng_;
  std::map<std::string, int>& visits_;
  std::string typed_;
  bool at_new_location_prompt_ = false;
  std::string last_;
};

// The trimmed library file names of the catalogue, upper case (the
// archive viewer looks for NAME.ZIP without regard to case).
std::set<std::string> catalogue_names(const fs::path& dir) {
  tables::Table t;
  EXPECT_TRUE(t.open(dir / "TARSEL.DBF", dir / "TARSEL.DBT").ok());
  std::set<std::string> names;
  const int field = t.field_index("CATNAME");
  for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
    std::string name(t.raw_field(t.record(r), field));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty() && name.find_first_of("/\\.") == std::string::npos)
      names.insert(util::upper_ascii(name));
  }
  return names;
}

bool written_by_design(const std::string& file) {
  static const char* const kOwn[] = {".NTX",         "DEFAULT.MEM",  "TYPELIST.TXT",
                                     "DISKLIST.TXT", "DATABASE.COL", "DATABASE.DEL"};
  if (file.starts_with("CAT/$.TMP/") || file == "printer.out") return true;
  for (const char* own : kOwn)
    if (file.ends_with(own)) return true;
  return false;
}

TEST(RandomKeysTest, TwentyThousandKeysThroughEveryScreenCrashNothingAndChangeNoCatalogueFile) {
  World w;
  testing::copy_fixture_catalogue(w.cat(), false);
  testing::write_file(w.cat() / "README",
                      "How to use this disc\r\n\tWith a tab\r\n" + std::string(3000, 'r'));
  // Archives for the first products; DEFAULT.MEM points the viewer at them.
  for (const std::string& name : catalogue_names(w.cat()))
    w.make_archive(w.zips() / (name + ".ZIP"), {{"READ.ME", std::string("About ") + name + "\r\n"},
                                                {"LONG.TXT", std::string(20000, 'x') + "\r\nend\r\n"},
                                                {"SUB/INNER.DOC", "inner\r\n"}});
  testing::write_file(w.cat() / "DEFAULT.MEM", "");
  ProgramRun first = w.run_program("");  // builds the indexes
  ASSERT_EQ(first.end, ProgramRun::End::kKeysRanOut);
  {
    tables::Memory m;
    m.set("DEFZIP", tables::Value::text("C:\\ZIPS"));
    m.set("DEFWORK", tables::Value::text("C:\\ZIPS\\COPIES"));
    fs::create_directories(w.zips() / "COPIES");
    testing::write_file(w.cat() / "DEFAULT.MEM", tables::encode_variables(m, "DEF*"));
  }
  const auto before = hash_tree(w.root());

  std::mt19937 rng(kSeed);
  std::map<std::string, int> visits;
  std::vector<platform::KeyStroke> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(random_key(rng));

  const auto started = std::chrono::steady_clock::now();
  std::size_t next = 0;
  int runs = 0;
  while (next < keys.size()) {
    ProgramRun run = w.make_run();
    auto terminal = std::make_unique<MenuKeepingTerminal>(rng, visits);
    run.terminal = terminal.get();
    run.ctx->terminal = std::move(terminal);
    run.ctx->console.attach(run.ctx->terminal.get());
    for (std::size_t k = next; k < keys.size(); ++k) run.terminal->press(keys[k]);
    World::run(run);
    ++runs;
    const std::size_t used = keys.size() - next - run.terminal->keys_left();
    ASSERT_TRUE(run.end == ProgramRun::End::kKeysRanOut || run.exit_code == 0 || run.exit_code == 1)
        << "run " << runs << " after key " << next << ": " << run.exit_message;
    next += used == 0 ? 1 : used;  // a run that reads nothing would repeat forever
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ figures  ] %d random keys (and %d typed at the location prompt), %d program runs, %.1f s\n",
              kKeys, MenuKeepingTerminal::helper_keys_, runs, seconds);
  for (const auto& [screen, mark] : kScreens) {
    int n = 0;
    for (const auto& [shown, count] : visits)
      if (shown.find(screen) != std::string::npos) n += count;
    std::printf("[ figures  ] %5d x %s\n", n, screen.c_str());
    EXPECT_GT(n, 0) << screen << " never shown";
  }

  const auto after = hash_tree(w.root());
  for (const auto& [file, hash] : before) {
    if (written_by_design(file)) continue;
    const auto it = after.find(file);
    EXPECT_TRUE(it != after.end() && it->second == hash)
        << file << (it == after.end() ? " removed" : " changed");
  }
  for (const auto& [file, hash] : after)
    if (!before.count(file) && !written_by_design(file) && !file.starts_with("ZIPS/COPIES/"))
      ADD_FAILURE() << file << " created";
}

}  // namespace
}  // namespace tarsel::reliability
