// Writes that fail (a full disk, an I/O error) in the table services: the
// failure is reported in the services' failure form, and the files that
// were there before are left as they were, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/program_exit.h"
#include "services/tables/mem_file.h"
#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

namespace fs = std::filesystem;

using testing::names_in;

struct FaultCase {
  const char* what;
  int error;
  long writes_before_failure;
};
constexpr FaultCase kFaults[] = {
    {"full disk at the first write", ENOSPC, 0},
    {"full disk after the first write", ENOSPC, 1},
    {"I/O error at the first write", EIO, 0},
    {"I/O error after two writes", EIO, 2},
};

struct IndexWriteTest : TableTestEnv {
  IndexWriteTest() {
    write_table("T", {{"NAME", 'C', 10}}, {{T("beta")}, {T("alpha")}, {T("gamma")}});
    db.use("T");
    db.set_caller("CINDEX", 6);
    db.build_index("uppe(name)", "NAME");
  }
};

TEST(IndexWriteFaults, AFullDiskAsksWhetherToContinueAndKeepsTheOldIndex) {
  for (const auto& c : kFaults) {
    if (c.error != ENOSPC) continue;
    SCOPED_TRACE(c.what);
    IndexWriteTest t;
    const std::string old_index = t.dir.read("NAME.NTX");
    const auto before = names_in(t.dir.path());
    t.drives.faults().fail_writes(c.error, "NAME.NTX", c.writes_before_failure);
    t.reporter.answer(true);
    t.db.build_index("uppe(name)", "NAME");
    ASSERT_EQ(t.reporter.lines(), std::vector<std::string>{"proc CINDEX line 6, disk full"});
    EXPECT_EQ(t.dir.read("NAME.NTX"), old_index);
    EXPECT_EQ(names_in(t.dir.path()), before) << "no temporary file is left";
    // Going on keeps the new index in memory: the table is in key order.
    EXPECT_EQ(t.db.field("NAME"), T("alpha     "));

    // Any other answer ends the program; the old file still stands.
    EXPECT_THROW(t.db.build_index("uppe(name)", "NAME"), ProgramExit);
    EXPECT_EQ(t.dir.read("NAME.NTX"), old_index);
    EXPECT_EQ(names_in(t.dir.path()), before);
  }
}

// An I/O error is no full disk: it is named a write error and ends the
// program with the host's reason, the old index whole.
TEST(IndexWriteFaults, AnIoErrorIsAWriteErrorThatEndsTheProgram) {
  for (const auto& c : kFaults) {
    if (c.error != EIO) continue;
    SCOPED_TRACE(c.what);
    IndexWriteTest t;
    const std::string old_index = t.dir.read("NAME.NTX");
    const auto before = names_in(t.dir.path());
    t.drives.faults().fail_writes(c.error, "NAME.NTX", c.writes_before_failure);
    t.reporter.answer(true);  // never asked
    try {
      t.db.build_index("uppe(name)", "NAME");
      ADD_FAILURE() << "the build went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + (t.dir / "NAME.NTX").string() + ": Input/output error");
    }
    EXPECT_EQ(t.reporter.lines(), std::vector<std::string>{"Proc CINDEX line 6, write error NAME.NTX (29)"});
    EXPECT_EQ(t.dir.read("NAME.NTX"), old_index);
    EXPECT_EQ(names_in(t.dir.path()), before) << "no temporary file is left";
  }
}

// An index file that cannot be created or put in place is an open failure
// with its retry, never a full disk (here a directory stands at its name).
TEST(IndexWriteFaults, AnIndexThatCannotBeCreatedAsksToRetry) {
  IndexWriteTest t;
  const fs::path blocker = t.dir / "NAME.NTX";
  fs::remove(blocker);
  fs::create_directory(blocker);
  testing::write_file(blocker / "inside", "x");
  t.reporter.answer(true);
  try {
    t.db.build_index("uppe(name)", "NAME");
    ADD_FAILURE() << "the build went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(std::string(e.what()), "cannot replace " + blocker.string() + ": Is a directory");
  }
  EXPECT_EQ(t.reporter.lines(), (std::vector<std::string>{"Proc CINDEX line 6, open error NAME.NTX (5)",
                                                          "Proc CINDEX line 6, open error NAME.NTX (5)"}));
  EXPECT_EQ(names_in(t.dir.path()), (std::vector<std::string>{"NAME.NTX", "T.DBF"})) << "no temporary is left";
  fs::remove_all(blocker);
  t.db.build_index("uppe(name)", "NAME");
  EXPECT_EQ(t.reporter.lines().size(), 2u);
}

TEST(IndexWriteFaults, OtherIndexFilesAreWrittenAsUsual) {
  IndexWriteTest t;
  t.drives.faults().fail_writes(ENOSPC, "NAME.NTX");
  t.db.build_index("name", "RAW");
  EXPECT_TRUE(t.reporter.reports().empty());
  EXPECT_TRUE(fs::exists(t.dir / "RAW.NTX"));
}

struct SavedValuesTest : TableTestEnv {
  Memory memory;
  SavedValuesTest() {
    memory.set("DEFZIP", Value::text("C:\\OLD"));
    memory.set("DEFWORK", Value::logical(false));
    EXPECT_TRUE(save_variables(drives, memory, "DEFAULT", "DEF*").ok());
    memory.set("DEFZIP", Value::text("C:\\NEW"));
  }
};

TEST(SavedValuesFaults, FailedWriteIsReportedAndTheOldFileStaysWhole) {
  for (const auto& c : kFaults) {
    SCOPED_TRACE(c.what);
    SavedValuesTest t;
    const std::string old_file = t.dir.read("DEFAULT.MEM");
    const auto before = names_in(t.dir.path());
    t.drives.faults().fail_writes(c.error, "DEFAULT.MEM", c.writes_before_failure);
    const Status s = save_variables(t.drives, t.memory, "DEFAULT", "DEF*");
    // The whole file is one write: a later failure lets it through.
    if (c.writes_before_failure > 0) {
      EXPECT_TRUE(s.ok());
      continue;
    }
    EXPECT_EQ(s.kind(), c.error == ENOSPC ? Status::Kind::kDiskFull : Status::Kind::kWriteFailed);
    EXPECT_EQ(s.host_reason(),
              "cannot write " + (t.dir / "DEFAULT.MEM").string() + ": " + std::strerror(c.error));
    EXPECT_EQ(t.dir.read("DEFAULT.MEM"), old_file);
    EXPECT_EQ(names_in(t.dir.path()), before) << "no temporary file is left";
  }
}

TEST(SavedValuesFaults, WriteAfterTheFaultIsClearedReplacesTheFile) {
  SavedValuesTest t;
  t.drives.faults().fail_writes(ENOSPC);
  ASSERT_FALSE(save_variables(t.drives, t.memory, "DEFAULT", "DEF*").ok());
  t.drives.faults().clear();
  ASSERT_TRUE(save_variables(t.drives, t.memory, "DEFAULT", "DEF*").ok());
  Memory back;
  ASSERT_TRUE(restore_variables(t.drives, back, "DEFAULT", 4).ok());
  EXPECT_EQ(*back.find("DEFZIP"), Value::text("C:\\NEW"));
}

struct MergeTest : TableTestEnv {
  MergeTest() {
    const std::vector<DbfField> fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    write_table("CAT", fields, {{T("one"), T("first memo")}, {T("two"), T("")}});
    write_table("MORE", fields, {{T("three"), T("merged memo")}, {T("*"), T("four"), T("")}});
    db.use("CAT");
    db.set_caller("DBUTILTY", 13);
  }
};

TEST(MergeFaults, FailedAppendEndsTheProgramAndTheCatalogueKeepsItsRecords) {
  struct Case {
    const char* what;
    int error;
    const char* file;
    const char* line;
  };
  constexpr Case kCases[] = {
      {"table full", ENOSPC, "CAT.DBF", "Proc DBUTILTY line 13, disk full"},
      {"memo full", ENOSPC, "CAT.DBT", "Proc DBUTILTY line 13, disk full"},
      {"table I/O error", EIO, "CAT.DBF", "Proc DBUTILTY line 13, write error CAT.DBF (29)"},
      {"memo I/O error", EIO, "CAT.DBT", "Proc DBUTILTY line 13, write error CAT.DBT (29)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MergeTest t;
    const std::string old_table = t.dir.read("CAT.DBF");
    t.drives.faults().fail_writes(c.error, c.file);
    EXPECT_THROW(t.db.append_batch("MORE"), ProgramExit);
    ASSERT_EQ(t.reporter.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(t.dir.read("CAT.DBF").substr(0, old_table.size() - 1),
              old_table.substr(0, old_table.size() - 1))
        << "the counted records and the header are untouched";

    // The next start finds the catalogue with its two records and the
    // batch still there to merge.
    t.drives.faults().clear();
    Database again(t.drives, &t.reporter);
    again.use("CAT");
    EXPECT_EQ(again.area().table().record_count(), 2u);
    again.go_to(1);
    EXPECT_EQ(again.field("NOTES"), T("first memo"));
    EXPECT_TRUE(fs::exists(t.dir / "MORE.DBF"));
  }
}

}  // namespace
}  // namespace tarsel::tables
