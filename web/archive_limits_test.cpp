// The bounds of archive reading, through the server on loopback: an
// unpacking program that takes too long is stopped and the request gets
// its answer, and reads beyond the number allowed at once are refused
// with 503 rather than queued without end.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_zip.h"
#include "web/web_server.h"

namespace tarsel::web {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ArchiveLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "CAT");
    fs::create_directories(dir_ / "ARCHIVES");
    testing::write_small_catalogue(dir_ / "CAT", {{.name = "Slow", .catname = "SLOW"}});
    testing::write_zip(dir_ / "ARCHIVES" / "SLOW.ZIP", {{"A.TXT", "a"}}, dir_ / "staging");
    // An unpacking program that hangs before it answers.
    const fs::path unzip = dir_ / "slow-unzip";
    testing::write_file(unzip, "#!/bin/sh\nexec sleep 60\n");
    fs::permissions(unzip, fs::perms::owner_all);
    ServerOptions options;
    options.catalogue_dir = dir_ / "CAT";
    options.archives_dir = dir_ / "ARCHIVES";
    options.port = 0;
    options.threads = 4;
    options.archive_limits.time = std::chrono::milliseconds(3000);
    options.archive_limits.concurrent_reads = 1;
    const std::string home = (dir_ / "home").string(), program = unzip.string();
    server_ =
        std::make_unique<WebServer>(options, [=](const std::string& name) -> std::optional<std::string> {
          if (name == "TARSEL_HOME") return home;
          if (name == "TARSEL_UNZIP") return program;
          return std::nullopt;
        });
    thread_ = std::thread([this] { server_->run(); });
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  int status_of(const std::string& path) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(60, 0);
    auto res = client.Get(path.c_str());
    return res ? res->status : -1;
  }

  testing::TempDir dir_;
  std::unique_ptr<WebServer> server_;
  std::thread thread_;
};

TEST_F(ArchiveLimitsTest, AReadThatTakesTooLongIsStoppedAndASecondOneIsRefused) {
  const auto start = Clock::now();
  auto first = std::async(std::launch::async, [&] { return status_of("/product/1/archive"); });
  auto second = std::async(std::launch::async, [&] { return status_of("/api/product/1/archive"); });
  // One takes the one read allowed and is stopped at its time; the other
  // waits for it a while, then is refused.
  std::vector<int> statuses = {first.get(), second.get()};
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{502, 503}));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  // The slot is free again, and the server still answers.
  EXPECT_EQ(status_of("/healthz"), 200);
  EXPECT_EQ(status_of("/product/1/archive"), 502);
}

}  // namespace
}  // namespace tarsel::web
