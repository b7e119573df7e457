#pragma once
// The world of the archive tests: drive C: a temporary directory with the
// program directory C:\CAT (current, with a small catalogue open as
// DBUTIL), archives made with the host's zip, the real child command
// runner with the command processor stand-in as COMSPEC (drive T:), and a
// PRN stand-in file. The terminal keeps every screen it was shown and can
// run a test's check whenever a key is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/settings.h"
#include "archive/archive_actions.h"
#include "platform/headless_terminal.h"
#include "platform/machine/machine.h"
#include "services/tables/table_writer.h"
#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"
#include "tests/support/test_zip.h"

namespace tarsel::archive::test {

namespace fs = std::filesystem;

inline std::string stand_in_directory() {
  return testing::built_program("tools/command").string();
}

class RecordingTerminal : public platform::HeadlessTerminal {
 public:
  void present(const platform::Cells& cells, platform::CursorState cursor) override {
    HeadlessTerminal::present(cells, cursor);
    if (screens.empty() || screens.back() != screen_text()) screens.push_back(screen_text());
  }
  std::optional<platform::KeyStroke> read_key(int timeout_ms) override {
    if (timeout_ms != 0 && on_wait) on_wait();
    return HeadlessTerminal::read_key(timeout_ms);
  }
  // Whether any screen shown so far holds `text`.
  bool ever_showed(std::string_view text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Whether any screen shown so far had row `row` reading `text` (trailing
  // blanks ignored).
  bool ever_showed_row(int row, std::string_view text) const {
    for (const auto& s : screens) {
      std::size_t start = 0;
      for (int r = 0; r < row && start != std::string::npos; ++r) {
        start = s.find('\n', start);
        if (start != std::string::npos) ++start;
      }
      if (start == std::string::npos) continue;
      std::string line = s.substr(start, s.find('\n', start) - start);
      line.erase(line.find_last_not_of(' ') + 1);
      if (line == text) return true;
    }
    return false;
  }
  std::vector<std::string> screens;
  std::function<void()> on_wait;  // before each wait without limit
};

struct CommandCall {
  std::string swap_locations;
  int kilobytes = 0;
  std::string command;
};

struct Product {
  std::string catname;
  std::string library;
};

class ArchiveTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::unique_ptr<Context> ctx;
  RecordingTerminal* terminal = nullptr;
  std::vector<CommandCall> calls;
  std::string child_text;  // what the command processor wrote through DOS
  // Environment settings of the program and its children (such as
  // TARSEL_UNPACK_LIMIT), taken by the next start().
  std::map<std::string, std::string> settings;

  ArchiveTest() { start(); }

  // A fresh run on the same disc, as the next start of the program.
  void start() {
    fs::create_directories(dir / "CAT");
    ctx = testing::make_test_context(dir.path());
    const std::string root = dir.path().string();
    const std::string prn = (dir / "printer.out").string();
    const std::string tools = stand_in_directory();
    ctx->env = [root, prn, tools, extra = settings](const std::string& name) -> std::optional<std::string> {
      if (name == "TARSEL_DRIVE_C") return root;
      if (name == "TARSEL_DRIVE_T") return tools;
      if (name == "TARSEL_PRN_FILE") return prn;
      if (auto it = extra.find(name); it != extra.end()) return it->second;
      return std::nullopt;
    };
    ctx->drives = platform::Drives::from_environment(ctx->env, dir.path());
    ctx->drives.change_directory("\\CAT");
    ctx->printer = platform::Printer::from_environment(ctx->env);
    auto owned = std::make_unique<RecordingTerminal>();
    terminal = owned.get();
    ctx->terminal = std::move(owned);
    ctx->console.attach(ctx->terminal.get());
    machine::MachineConfig config;
    config.layout.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "COMSPEC=T:\\tarsel-command"};
    for (const auto& [name, value] : settings) config.layout.environment.push_back(name + "=" + value);
    ctx->machine = std::make_unique<machine::Machine>(config, ctx->drives);
    ctx->machine->set_text_sink([this](std::string_view text) { child_text += text; });
    declare_settings();
    calls.clear();
  }

  void declare_settings() {
    auto& memory = ctx->db.memory();
    for (auto name : catalogue::kPublicSettings) memory.declare_public(name);
    memory.set("NORM", tables::Value::text("w/b"));
    memory.set("HI", tables::Value::text("+gr/b"));
    memory.set("REVERSE", tables::Value::text("n/w"));
    memory.set("DATABASE", tables::Value::text("Tarsel"));
    memory.set("TITLE", tables::Value::text("Tarsel Utility Directory"));
    memory.set("CNOTICE", tables::Value::text(", (c) 2026 Tarsel"));
    memory.set("EXEDIR", tables::Value::text("\\CAT"));
  }

  // The catalogue with these products, standing on the first; a disc may
  // give CATNAME more than its usual 12 characters.
  void catalogue(const std::vector<Product>& products, int catname_width = 12) {
    tables::TableWriter w;
    ASSERT_TRUE(w.create(dir / "CAT" / "TARSEL.DBF",
                         {{"NAME", 'C', 20}, {"CATNAME", 'C', catname_width}, {"LIBRARY", 'C', 10}})
                    .ok());
    for (const auto& p : products) {
      w.set("NAME", tables::Value::text("Product " + p.catname));
      w.set("CATNAME", tables::Value::text(p.catname));
      w.set("LIBRARY", tables::Value::text(p.library));
      w.add_record();
    }
    ASSERT_TRUE(w.finish().ok());
    ctx->db.select(1);
    ctx->db.use("TARSEL", "DBUTIL");
  }

  // An archive at `zip` (a path below the test directory) holding the
  // files (names with '/' go into subdirectories).
  void make_archive(const fs::path& zip, const std::map<std::string, std::string>& files) {
    testing::write_zip(zip, files, dir / "staging");
  }

  // Services that note every command and run it with the real runner.
  ArchiveServices recorded() {
    ArchiveServices services;
    services.run_command = [this, real = real_command_runner()](Context& c, std::string_view swap, int kb,
                                                                std::string_view command) {
      calls.push_back({std::string(swap), kb, std::string(command)});
      return real(c, swap, kb, command);
    };
    return services;
  }

  platform::HeadlessTerminal& keys() { return *terminal; }
  void type(std::string_view text) { terminal->type(text); }
  void press_down() { terminal->press_scan(80); }

  tables::Value memory(std::string_view name) const {
    const tables::Value* v = ctx->db.memory().find(name);
    return v ? *v : tables::Value::logical(false);
  }
  std::string defaults_file() const {
    return fs::exists(dir / "CAT" / "DEFAULT.MEM") ? testing::read_file(dir / "CAT" / "DEFAULT.MEM")
                                                   : std::string();
  }
  std::vector<std::string> work_directory_entries() const {
    std::vector<std::string> out;
    if (!fs::exists(dir / "CAT" / "$.TMP")) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir / "CAT" / "$.TMP"))
      out.push_back(e.path().lexically_relative(dir / "CAT" / "$.TMP").string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string current_directory() const { return ctx->drives.current_directory(); }
};

}  // namespace tarsel::archive::test
