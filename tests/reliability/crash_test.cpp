// Crashes: the real program in a pseudo-terminal on a generated catalogue,
// killed with SIGKILL at random moments (fixed seed) of the merge, the index
// build, the writing of DEFAULT.MEM and a conversion. After each kill the
// files must be in a state the program can go on from: the catalogue holds
// the records from before the merge or all of them, MORERECS is gone only
// when its records are safe, every index file is whole (and the next start
// leaves all seven usable), DEFAULT.MEM is the old or the new one, and a
// conversion file is the old or the complete new one. A batch found again
// after its records were counted in is not merged a second time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "services/index/index_file.h"
#include "services/tables/mem_file.h"
#include "services/tables/table.h"
#include "tests/reliability/reliability_world.h"
#include "tools/generator/catalogue_generator.h"

namespace tarsel::reliability {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

using Clock = std::chrono::steady_clock;
constexpr int kKillsPerOperation = 20;
constexpr std::uint32_t kCatalogueRecords = 40000;
constexpr std::uint32_t kBatchRecords = 9000;  // more than one append batch
constexpr const char* kIndexFiles[] = {"TYPE.NTX",    "NAME.NTX",    "VENDOR.NTX", "LIBNAME.NTX",
                                       "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"};

// The program on a pseudo-terminal of 80 by 25, started in `dir`.
class PtyProgram {
 public:
  explicit PtyProgram(const fs::path& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm", 1);
      setenv("TARSEL_PRN_FILE", (dir / "printer.out").c_str(), 1);
      execl("./tarsel", "./tarsel", static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~PtyProgram() {
    kill();
    close(master_);
  }
  // The screens discard keys typed ahead of their read, so keys go in once
  // the program has had a moment to reach the read after drawing.
  void type(std::string_view keys) {
    pump(40);
    send(keys);
  }
  void send(std::string_view keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Reads what the program wrote for `ms` milliseconds (0: what is there).
  void pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
      pollfd p{master_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (poll(&p, 1, static_cast<int>(std::max<long>(0, left))) > 0) {
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
      }
    } while (Clock::now() < end);
  }
  // Waits for `text` in the output written after byte `from`.
  bool wait_for(std::string_view text, std::size_t from = 0, int timeout_ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() > end || ended()) return false;
      pump(5);
    }
    return true;
  }
  std::size_t seen() const { return output_.size(); }
  // Keeps reading the output (so the program never blocks on it) until
  // `at`, then kills the program.
  void kill_at(Clock::time_point at) {
    while (Clock::now() < at) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) {
        char buf[65536];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
      }
    }
    kill();
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool ended() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

std::string read_or_empty(const fs::path& p) { return fs::exists(p) ? testing::read_file(p) : std::string(); }

// Files the program leaves behind when it is killed while it writes a file
// through a temporary one.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".") || name.find(".tmp") != std::string::npos) out.push_back(name);
  }
  return out;
}
void remove_leftovers(const fs::path& dir) {
  for (const auto& name : leftovers(dir)) fs::remove_all(dir / name);
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(binary_dir() / "app" / "tarsel"));
    fs::create_symlink(binary_dir() / "app" / "tarsel", w.cat() / "tarsel");
    generator::CatalogueOptions catalogue;
    catalogue.records = kCatalogueRecords;
    ASSERT_TRUE(generator::write_catalogue(w.cat() / "TARSEL.DBF", catalogue).ok());
    for (const char* name : {"DBTYPES.DBF", "DBTYPES.DBT"})
      fs::copy_file(testing::fixtures_dir() / "catalogue" / name, w.cat() / name);
    generator::CatalogueOptions batch;
    batch.records = kBatchRecords;
    batch.seed = 7;
    batch.deleted_every = 5;
    fs::create_directories(pristine());
    ASSERT_TRUE(generator::write_catalogue(pristine() / "MORERECS.DBF", batch).ok());
    dbf_ = testing::read_file(w.cat() / "TARSEL.DBF");
    dbt_ = testing::read_file(w.cat() / "TARSEL.DBT");
  }
  fs::path pristine() const { return w.root() / "pristine"; }

  // Runs the program to its menu; returns how long that took.
  double start_to_menu() {
    const auto t0 = Clock::now();
    PtyProgram p(w.cat());
    EXPECT_TRUE(p.wait_for("selection:", 0, 120000));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    p.type("R");
    p.wait_for("\x1b", p.seen(), 2000);
    return s;
  }
  void put_batch() {
    for (const char* name : {"MORERECS.DBF", "MORERECS.DBT"})
      fs::copy_file(pristine() / name, w.cat() / name, fs::copy_options::overwrite_existing);
  }
  // The catalogue as it was before the merge: appended records cut off.
  void restore_catalogue() {
    fs::resize_file(w.cat() / "TARSEL.DBF", dbf_.size());
    fs::resize_file(w.cat() / "TARSEL.DBT", dbt_.size());
    for (const auto& [file, bytes] : {std::pair{"TARSEL.DBF", &dbf_}, std::pair{"TARSEL.DBT", &dbt_}}) {
      const int fd = ::open((w.cat() / file).c_str(), O_WRONLY);
      ASSERT_EQ(pwrite(fd, bytes->data(), 512, 0), 512);
      // The end byte, which the first appended record overwrote.
      ASSERT_EQ(pwrite(fd, bytes->data() + bytes->size() - 1, 1, static_cast<off_t>(bytes->size() - 1)), 1);
      close(fd);
    }
  }
  static Clock::time_point after(Clock::time_point t0, double seconds) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  World w;
  std::string dbf_, dbt_;
  std::mt19937 rng{20261222};
};

// What a kill during the merge left: the records from before it or all of
// them, each appended one equal to its MORERECS record, the batch kept
// unless its records are all in.
void check_after_merge_kill(const World& w, const fs::path& pristine, const std::string& dbf_before,
                            int& whole, int& none, int& kept_after_whole) {
  tables::Table t, batch;
  ASSERT_TRUE(t.open(w.cat() / "TARSEL.DBF", w.cat() / "TARSEL.DBT").ok());
  ASSERT_TRUE(batch.open(pristine / "MORERECS.DBF", pristine / "MORERECS.DBT").ok());
  const auto& h = t.header();
  const std::size_t old_area = h.header_length + std::size_t{kCatalogueRecords} * h.record_length;
  const std::string now = testing::read_file(w.cat() / "TARSEL.DBF");
  ASSERT_GE(now.size(), old_area);
  EXPECT_EQ(now.compare(h.header_length, old_area - h.header_length, dbf_before, h.header_length,
                        old_area - h.header_length),
            0)
      << "records from before the merge changed";
  const bool batch_there = fs::exists(w.cat() / "MORERECS.DBF");
  if (t.record_count() == kCatalogueRecords) {
    ++none;
    EXPECT_TRUE(batch_there) << "MORERECS deleted before its records were in";
    EXPECT_EQ(hash_bytes(read_or_empty(w.cat() / "MORERECS.DBT")),
              hash_bytes(testing::read_file(pristine / "MORERECS.DBT")));
    return;
  }
  ASSERT_EQ(t.record_count(), kCatalogueRecords + kBatchRecords) << "part of the batch merged";
  ++whole;
  if (batch_there) ++kept_after_whole;
  for (std::uint32_t r = 1; r <= kBatchRecords; r += 97) {  // every 97th record, field by field
    const auto mine = t.record(kCatalogueRecords + r);
    const auto theirs = batch.record(r);
    EXPECT_EQ(tables::Table::deleted(mine), tables::Table::deleted(theirs)) << r;
    for (std::size_t f = 0; f < t.fields().size(); ++f)
      EXPECT_EQ(t.field_value(mine, static_cast<int>(f)), batch.field_value(theirs, static_cast<int>(f)))
          << "record " << r << " field " << t.fields()[f].name;
  }
}

TEST_F(CrashTest, KilledAnywhereTheFilesStayWholeAndTheNextStartGoesOn) {
  const auto test_start = Clock::now();
  // Indexes first, so that the start after a merge goes straight to the menu.
  const double index_seconds = start_to_menu();
  std::map<std::string, std::string> complete_indexes;
  for (const char* f : kIndexFiles) complete_indexes[f] = testing::read_file(w.cat() / f);
  std::printf("[ figures  ] %u products: start-up with the index build %.2f s\n", kCatalogueRecords,
              index_seconds);

  // ---- the merge ----
  put_batch();
  const double merge_seconds = start_to_menu();
  std::printf("[ figures  ] merge of %u products %.2f s\n", kBatchRecords, merge_seconds);
  int whole = 0, none = 0, kept = 0, started_again = 0;
  {
    int ignored = 0;
    check_after_merge_kill(w, pristine(), dbf_, whole, none, ignored);
    ASSERT_EQ(whole, 1);
    EXPECT_FALSE(fs::exists(w.cat() / "MORERECS.DBF"));
    whole = 0;
  }
  for (int k = 0; k < kKillsPerOperation; ++k) {
    restore_catalogue();
    put_batch();
    const double delay = std::uniform_real_distribution<double>(0, merge_seconds * 1.1)(rng);
    const auto t0 = Clock::now();
    PtyProgram p(w.cat());
    p.kill_at(after(t0, delay));
    SCOPED_TRACE("merge killed after " + std::to_string(delay) + " s");
    const int whole_before = whole;
    check_after_merge_kill(w, pristine(), dbf_, whole, none, kept);
    if (whole == whole_before) continue;
    // Killed after the count: the batch, still there or put back as a
    // deletion that failed leaves it, is only deleted by the next start.
    if (!fs::exists(w.cat() / "MORERECS.DBF")) put_batch();
    start_to_menu();
    tables::Table t;
    ASSERT_TRUE(t.open(w.cat() / "TARSEL.DBF", w.cat() / "TARSEL.DBT").ok());
    EXPECT_EQ(t.record_count(), kCatalogueRecords + kBatchRecords) << "the batch merged again";
    EXPECT_FALSE(fs::exists(w.cat() / "MORERECS.DBF"));
    ++started_again;
  }
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - test_start).count(); };
  std::printf(
      "[ figures  ] (%.1f s) merge: %d kills, %d before the count, %d after (%d with MORERECS still there; "
      "%d next starts merged nothing again)\n",
      elapsed(), kKillsPerOperation, none, whole, kept, started_again);
  restore_catalogue();
  fs::remove(w.cat() / "MORERECS.DBF");
  fs::remove(w.cat() / "MORERECS.DBT");

  // ---- the index build at the start ----
  int partial_sets = 0, left_behind = 0;
  for (int k = 0; k < kKillsPerOperation; ++k) {
    for (const char* f : kIndexFiles) fs::remove(w.cat() / f);
    remove_leftovers(w.cat());
    const double delay = std::uniform_real_distribution<double>(0, index_seconds * 1.1)(rng);
    const auto t0 = Clock::now();
    {
      PtyProgram p(w.cat());
      p.kill_at(after(t0, delay));
    }
    SCOPED_TRACE("index build killed after " + std::to_string(delay) + " s");
    int present = 0;
    for (const char* f : kIndexFiles) {
      if (!fs::exists(w.cat() / f)) continue;
      ++present;
      tables::IndexFile index;
      EXPECT_TRUE(tables::IndexFile::read(w.cat() / f, index, kAnyTableSize).ok()) << f << " not whole";
    }
    if (present > 0 && present < 7) ++partial_sets;
    left_behind += static_cast<int>(leftovers(w.cat()).size());
    // The next start builds what is missing; then all seven are there and
    // the look-ups find their products.
    start_to_menu();
    for (const char* f : kIndexFiles)
      EXPECT_EQ(hash_bytes(read_or_empty(w.cat() / f)), hash_bytes(complete_indexes[f]))
          << f << (fs::exists(w.cat() / f) ? " differs" : " missing") << " after the next start";
  }
  std::printf(
      "[ figures  ] (%.1f s) index build: %d kills, %d left some files but no NAME.NTX, %d temporary files "
      "left\n",
      elapsed(), kKillsPerOperation, partial_sets, left_behind);

  // ---- DEFAULT.MEM, written after the archive location is answered ----
  tables::Memory old_values, new_values;
  for (auto* m : {&old_values, &new_values}) {
    m->set("DEFWORK", tables::Value::logical(false));
    m->set("DEFZIPDIR", tables::Value::logical(false));
    m->set("DEFZIPDRIV", tables::Value::logical(false));
  }
  old_values.set("DEFZIP", tables::Value::text("C:\\OLD"));
  new_values.set("DEFZIP", tables::Value::text("C:\\NEW"));
  const std::string old_mem = tables::encode_variables(old_values, "DEF*");
  const std::string new_mem = tables::encode_variables(new_values, "DEF*");
  int old_seen = 0, new_seen = 0;
  for (int k = 0; k < kKillsPerOperation; ++k) {
    testing::write_file(w.cat() / "DEFAULT.MEM", old_mem);
    remove_leftovers(w.cat());
    PtyProgram p(w.cat());
    ASSERT_TRUE(p.wait_for("selection:"));
    std::size_t mark = p.seen();
    p.type("1\r");
    ASSERT_TRUE(p.wait_for("updated", mark));
    mark = p.seen();
    p.type("V");
    ASSERT_TRUE(p.wait_for("located?", mark));
    const double delay = std::uniform_real_distribution<double>(0, 0.004)(rng);
    p.pump(40);
    const auto t0 = Clock::now();
    p.send("C:\\NEW\r");
    p.kill_at(after(t0, delay));
    const std::string now = read_or_empty(w.cat() / "DEFAULT.MEM");
    EXPECT_TRUE(now == old_mem || now == new_mem)
        << "DEFAULT.MEM neither old nor new after " << delay << " s";
    old_seen += now == old_mem;
    new_seen += now == new_mem;
    left_behind += static_cast<int>(leftovers(w.cat()).size());
  }
  std::printf("[ figures  ] (%.1f s) DEFAULT.MEM: %d kills, %d old, %d new\n", elapsed(), kKillsPerOperation,
              old_seen, new_seen);

  // ---- a conversion (columnar, all products) ----
  remove_leftovers(w.cat());
  double convert_seconds = 0;
  std::string complete_col;
  {
    PtyProgram p(w.cat());
    ASSERT_TRUE(p.wait_for("selection:"));
    p.type("0");
    ASSERT_TRUE(p.wait_for("Menu"));
    p.type("3");
    ASSERT_TRUE(p.wait_for("products"));
    const std::size_t mark = p.seen();
    p.pump(40);
    const auto t0 = Clock::now();
    p.send("A");
    ASSERT_TRUE(p.wait_for("selection:", mark, 120000));
    convert_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    complete_col = testing::read_file(w.cat() / "DATABASE.COL");
  }
  std::printf("[ figures  ] columnar conversion %.2f s\n", convert_seconds);
  int old_col = 0, new_col = 0;
  for (int k = 0; k < kKillsPerOperation; ++k) {
    testing::write_file(w.cat() / "DATABASE.COL", "an older conversion\r\n\x1a");
    PtyProgram p(w.cat());
    ASSERT_TRUE(p.wait_for("selection:"));
    p.type("0");
    ASSERT_TRUE(p.wait_for("Menu"));
    p.type("3");
    ASSERT_TRUE(p.wait_for("products"));
    const double delay = std::uniform_real_distribution<double>(0, convert_seconds * 1.1)(rng);
    p.pump(40);
    const auto t0 = Clock::now();
    p.send("A");
    p.kill_at(after(t0, delay));
    const std::string now = read_or_empty(w.cat() / "DATABASE.COL");
    const bool old_or_new = now == "an older conversion\r\n\x1a" || now == complete_col;
    EXPECT_TRUE(old_or_new) << "DATABASE.COL cut off at " << now.size() << " of " << complete_col.size()
                            << " bytes after " << delay << " s";
    old_col += now.size() < 100;
    new_col += now == complete_col;
    left_behind += static_cast<int>(leftovers(w.cat()).size());
    remove_leftovers(w.cat());
  }
  std::printf("[ figures  ] conversion: %d kills, %d old, %d complete new\n", kKillsPerOperation, old_col,
              new_col);
  {
    const std::string now = testing::read_file(w.cat() / "TARSEL.DBF");
    std::size_t at = 0;
    while (at < now.size() && at < dbf_.size() && now[at] == dbf_[at]) ++at;
    EXPECT_EQ(now.size(), dbf_.size());
    EXPECT_EQ(at, dbf_.size()) << "TARSEL.DBF changed at byte " << at;
  }
  EXPECT_EQ(hash_bytes(testing::read_file(w.cat() / "TARSEL.DBT")), hash_bytes(dbt_));
  std::printf("[ figures  ] %d kill points, %.1f s\n", 4 * kKillsPerOperation,
              std::chrono::duration<double>(Clock::now() - test_start).count());
}

}  // namespace
}  // namespace tarsel::reliability
