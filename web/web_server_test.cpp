// The server over real HTTP on loopback: every page and API answer on a
// catalogue written here, the look-ups and the free text giving the
// products the program's own look-ups give, hostile catalogue texts
// escaped, and bad requests refused.
#include "web/web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "app/catalogue/main_values.h"
#include "app/lookups.h"
#include "indexing/cindex.h"
#include "screens/custedit.h"
#include "services/screen/keyboard.h"
#include "tests/support/json_reader.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::web {
namespace {

using testing::Product;

// A product's place here is its record number, counted from 1, so /product/3 is the Beta entry.
// The tests below spell out totals and record numbers that follow from these texts, so a new or
// changed entry means working them out again. The entries cover special cases: names and vendors
// differing only in case, a line break in a description, markup in several fields, an empty
// catname, and a vendor beginning with an equals sign.
const std::vector<Product> kProducts = {
    {.name = "Alpha Disk",
     .vendor = "Acme Soft",
     .catname = "ALPHA",
     .type = "Shareware",
     .reldate = "19950312",
     .adddate = "20010101",
     .description = "A disk tool for floppies.",
     .filesize = 1200},
    {.name = "alphabet",
     .vendor = "acme soft",
     .catname = "alphab",
     .type = "Freeware",
     .reldate = "19970101",
     .description = "Letters\r\nand more letters."},
    {.name = "Beta <script>alert(1)</script>",
     .vendor = "\"><img src=x onerror=alert(2)>",
     .catname = "BETA",
     .type = "Demo",
     .reldate = "20000101",
     .goodaddres = "M",
     .description = "Use <b>bold</b> & 'quotes'",
     .advert = "</pre><script>x()</script>",
     .price = "$10"},
    {.name = "Gamma Games",
     .vendor = "Acme Soft",
     .catname = "",
     .type = "Shareware",
     .reldate = "19900101",
     .description = "Games with a disk."},
    {.name = "Delta Disk Doctor",
     .vendor = "=Zeta Corp",
     .catname = "DELTA",
     .type = "Shareware",
     .reldate = "20050505",
     .description = "Doctor of disks."},
};

class WebServerTest : public ::testing::Test {
 protected:
  // The files must exist before start(), because the server's constructor opens the catalogue. The
  // README literal is split after \x1A because the following "a" is a hex digit and would
  // otherwise be read as part of the escape. The text behind that byte must not be served:
  // /api/readme is expected to give three lines, ending with the third.
  void SetUp() override {
    testing::write_small_catalogue(dir_.path(), kProducts, {"Shareware", "Freeware", "Demo<i>"});
    testing::write_file(dir_ / "README",
                        "Read me first\r\nsecond line\n<b>third</b>\x1A"
                        "after the end");
    start();
  }
  void TearDown() override { stop(); }

  // Port 0 lets the server take any free port, and the client asks port() for the one it got, so
  // the constructor must have bound the address before the client is made. The environment look-up
  // answers TARSEL_HOME only, with a path inside home_, so the settings of the machine running the
  // tests do not reach the server.
  void start() {
    ServerOptions options;
    options.catalogue_dir = dir_.path();
    options.port = 0;
    options.threads = 2;
    const std::string home = (home_.path() / "home").string();
    server_ =
        std::make_unique<WebServer>(options, [home](const std::string& name) -> std::optional<std::string> {
          if (name == "TARSEL_HOME") return home;
          return std::nullopt;
        });
    // run() blocks until stop(), so it needs a thread of its own while the test body sends
    // requests.
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  // The order matters: stop() makes run() return, join() waits for that, and only then may the
  // server be destroyed, since the thread is still using it until then. The early return covers a
  // start() that threw before server_ was set, when there is no thread to join either.
  void stop() {
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
  }

  // The Result tests false when no response arrived at all; an error status such as 404 still
  // counts as a response.
  httplib::Result get(const std::string& path) { return client_->Get(path.c_str()); }

  // The record numbers the web's JSON API gives for a look-up.
  std::vector<std::uint32_t> web_recnos(const std::string& query) {
    // 1000 is the largest page size the server takes (1001 is answered with "bad page size"), so
    // the whole list of this small catalogue fits on one page.
    auto res = get("/api/results?" + query + "&size=1000");
    // The ASSERT macros cannot be used in a function that returns a value, so a failure is
    // recorded here and a missing response is handled by the return below.
    EXPECT_TRUE(res && res->status == 200) << query;
    std::vector<std::uint32_t> recnos;
    if (!res) return recnos;
    const auto json = testing::parse_json(res->body);
    for (const auto& product : json["products"].array)
      recnos.push_back(static_cast<std::uint32_t>(product["recno"].number));
    return recnos;
  }

  // The products the program's record screen shows, in order, after the
  // menu's look-up `run` with the keys typed: Next is pressed `steps` times.
  template <typename Run>
  std::vector<std::uint32_t> program_recnos(std::string_view typed, int steps, Run&& run) {
    // The program gets a separate copy of the same catalogue, so opening and indexing it does not
    // touch the directory the server has open.
    testing::TempDir program_dir;
    testing::write_small_catalogue(program_dir.path(), kProducts, {"Shareware", "Freeware", "Demo<i>"});
    auto ctx = testing::make_test_context(program_dir.path());
    testing::open_catalogue(*ctx);
    indexing::CINDEX(*ctx);
    std::vector<std::uint32_t> shown;
    // The hook watches the screen whenever the program is about to wait for a key. The record
    // screen is recognised by the first six characters of its key line, in columns 1 to 6 of row
    // 23. A record is noted only when it differs from the last one noted, because the program can
    // wait more than once on the same record.
    ctx->console.keyboard().set_before_wait([&] {
      const auto& cells = ctx->console.cells();
      std::string row;
      for (int col = 1; col < 7; ++col) row += static_cast<char>(platform::cell_at(cells, 23, col).ch);
      if (row == screens::kKeyLine.substr(0, 6) && (shown.empty() || shown.back() != ctx->db.recno()))
        shown.push_back(ctx->db.recno());
    });
    // All keys are queued before the look-up runs, since nothing can type while it is running. For
    // "alp" with one step the queue is alp, Enter, "N ", X.
    auto& keys = testing::headless(*ctx);
    keys.type(typed);
    keys.type("\r");
    for (int i = 0; i < steps; ++i) keys.type("N ");
    keys.type("X");
    run(*ctx);
    return shown;
  }

  // Members are destroyed in reverse order, so the directories outlive the server that reads from
  // them.
  testing::TempDir dir_, home_;
  std::unique_ptr<WebServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(WebServerTest, EveryPageAnswersWithItsTypeAndPolicy) {
  // The type is compared as a prefix of Content-Type, which leaves room for a charset after it,
  // and contains is a fragment the body must hold. A path is listed again when a second fragment
  // is to be checked.
  struct Case {
    std::string path;
    int status;
    std::string type;
    std::string contains;
  };
  // Some counts traced: releases from 1999-12-31 on are records 3 and 5, so 2, and 12/31/99 must
  // mean the same day. "disk" occurs in records 1, 4 and 5, so 3. Five products at two a page make
  // "Page 2 of 3". In the CSV, =Zeta Corp gets a leading apostrophe so that a spreadsheet takes it
  // as text, not as a formula. Products 0 and 6 lie just outside the five records, and 01 is
  // refused although 1 exists. The bytes C3 28 are not valid UTF-8.
  const std::vector<Case> cases = {
      {"/", 200, "text/html", "<label for=\"q-name\">Program name</label>"},
      {"/", 200, "text/html", "<option value=\"Demo&lt;i&gt;\">"},
      {"/results?by=name&q=alp", 200, "text/html", "2 products found"},
      {"/results?by=vendor&q=ACME", 200, "text/html", "3 products found"},
      {"/results?by=type&q=shareware", 200, "text/html", "3 products found"},
      {"/results?by=file&q=al", 200, "text/html", "1 product found"},
      {"/results?by=released&date=1999-12-31", 200, "text/html", "2 products found"},
      {"/results?by=released&date=12/31/99", 200, "text/html", "2 products found"},
      {"/results?by=changed&date=", 200, "text/html", "5 products found"},
      {"/results?by=text&q=disk", 200, "text/html", "3 products found"},
      {"/results?by=name&q=zzz", 200, "text/html", "Not found"},
      {"/results.csv?by=name&q=alpha", 200, "text/csv",
       "1,Alpha Disk,Acme Soft,Shareware,1995-03-12,ALPHA,1200\r\n"},
      {"/results.csv?by=vendor&q=%3Dzeta", 200, "text/csv",
       "5,Delta Disk Doctor,'=Zeta Corp,Shareware,2005-05-05,DELTA,0\r\n"},
      {"/api/results?by=name&q=alpha", 200, "application/json", "\"total\":2"},
      {"/browse", 200, "text/html", "<a href=\"/browse?sort=name\">Product name</a>"},
      {"/browse?sort=name&page=2&size=2", 200, "text/html", "Page 2 of 3"},
      {"/product/1", 200, "text/html", "<dt>Filename</dt><dd>ALPHA.ZIP</dd>"},
      {"/product/1", 200, "text/html", "<time datetime=\"1995-03-12\">03/12/95</time>"},
      {"/product/4", 200, "text/html", "Product not on disc"},
      {"/product/3", 200, "text/html", "Moved, no forwarding address"},
      {"/product/2", 200, "text/html", "Letters\nand more letters.\n"},
      {"/api/product/1", 200, "application/json", "\"archive\":\"ALPHA.ZIP\""},
      {"/api/types", 200, "application/json", "{\"type\":\"Demo<i>\""},
      {"/readme", 200, "text/html", "Read me first\nsecond line\n&lt;b&gt;third&lt;/b&gt;\n</pre>"},
      {"/api/readme", 200, "application/json",
       "\"lines\":[\"Read me first\",\"second line\",\"<b>third</b>\"]"},
      {"/about", 200, "text/html", "Norvane"},
      {"/api/about", 200, "application/json", "Norvane"},
      {"/healthz", 200, "text/plain", "ok"},
      {"/style.css", 200, "text/css", "font-family:monospace"},
      {"/product/0", 404, "text/html", "no such product"},
      {"/product/6", 404, "text/html", "no such product"},
      {"/product/01", 404, "text/html", "no such product"},
      {"/product/-1", 404, "text/html", "no such product"},
      {"/product/99999999999", 404, "text/html", "no such product"},
      {"/api/product/x", 404, "application/json", "{\"error\":\"no such product\"}"},
      {"/product/1/../../etc/passwd", 404, "text/html", "no such page"},
      {"/etc/passwd", 404, "text/html", "no such page"},
      {"/results?by=nobody", 400, "text/html", "unknown look-up"},
      {"/results?by=name&by=vendor", 400, "text/html", "given twice"},
      {"/results?path=/etc/passwd", 400, "text/html", "unknown parameter"},
      {"/results?by=released&date=2001-02-30", 400, "text/html", "bad date"},
      {"/results?size=1001", 400, "text/html", "bad page size"},
      {"/results?page=0", 400, "text/html", "bad page"},
      {"/results?q=%C3%28", 400, "text/html", "cannot hold"},
      {"/results?q=" + std::string(101, 'a'), 400, "text/html", "too long"},
      {"/api/results?by=x", 400, "application/json", "{\"error\":\"unknown look-up\"}"},
      {"/browse?sort=text", 400, "text/html", "unknown order"},
  };
  for (const Case& c : cases) {
    auto res = get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_TRUE(res->get_header_value("Content-Type").starts_with(c.type)) << c.path;
    EXPECT_NE(res->body.find(c.contains), std::string::npos) << c.path << "\n" << res->body;
    // With no script-src of its own, the policy makes scripts fall back to default-src, which the
    // next check requires to be 'none'.
    EXPECT_EQ(res->get_header_value("Content-Security-Policy").find("script-src"), std::string::npos)
        << c.path;
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(WebServerTest, HostileCatalogueTextsAreEscapedEverywhere) {
  // These pages show record 3 or the type list, which hold the markup.
  for (const std::string path :
       {"/results?by=name&q=b", "/product/3", "/browse", "/", "/results?by=text&q=bold"}) {
    auto res = get(path);
    ASSERT_TRUE(res && res->status == 200) << path;
    // The search covers the whole page, so the page templates cannot use these tags themselves
    // either. The word onerror may remain as plain text; it is the unescaped closing bracket after
    // it that must not appear.
    for (const std::string raw : {"<script", "<img", "<b>", "<i>", "onerror=alert(2)>"})
      EXPECT_EQ(res->body.find(raw), std::string::npos) << path << " holds " << raw;
  }
  const auto product = get("/product/3");
  // The exact escaped forms also catch escaping done twice, which would give &amp;lt; in place of
  // &lt;.
  EXPECT_NE(product->body.find("Beta &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(product->body.find("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  EXPECT_NE(product->body.find("Use &lt;b&gt;bold&lt;/b&gt; &amp; &#39;quotes&#39;"), std::string::npos);
  // JSON keeps the texts as they are, as JSON strings.
  const auto json = testing::parse_json(get("/api/product/3")->body);
  EXPECT_EQ(json["name"].string, "Beta <script>alert(1)</script>");
}

TEST_F(WebServerTest, LookUpsFindWhatTheProgramsLookUpsFind) {
  struct Case {
    std::string query;
    const app::TextLookup* lookup;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"by=name&q=alp", &app::kNameLookup, "alp"},       {"by=name&q=", &app::kNameLookup, ""},
      {"by=vendor&q=acme", &app::kVendorLookup, "acme"}, {"by=file&q=al", &app::kLibNameLookup, "al"},
      {"by=file&q=", &app::kLibNameLookup, ""},
  };
  for (const Case& c : cases) {
    const auto web = web_recnos(c.query);
    // An empty list would match the start of anything the program shows, so the comparison below
    // would prove nothing.
    ASSERT_FALSE(web.empty()) << c.query;
    // The program starts where the web's list starts and steps through the
    // same products in the index's order.
    const auto program = program_recnos(c.typed, static_cast<int>(web.size()) - 1,
                                        [&](Context& ctx) { app::text_lookup(ctx, *c.lookup); });
    // The program may show more records than the web lists, and only its first ones are compared.
    // This check keeps the end of that range inside the vector.
    ASSERT_GE(program.size(), web.size()) << c.query;
    EXPECT_EQ(std::vector<std::uint32_t>(program.begin(), program.begin() + static_cast<long>(web.size())),
              web)
        << c.query;
  }
}

TEST_F(WebServerTest, FreeTextFindsWhatTheProgramsSearchFinds) {
  for (const std::string text : {"disk", "DISK", "letters", "soft", "and more", "nothing here"}) {
    const auto web = web_recnos("by=text&q=" + httplib::detail::encode_query_param(text));
    // Eight steps are more than the five products, so the program gets past its last match
    // whatever the text. The lists can therefore be compared whole, not just at their start as in
    // the look-up test.
    const auto program = program_recnos(text, 8, [](Context& ctx) { app::free_text_search(ctx); });
    EXPECT_EQ(web, program) << text;
  }
}

TEST_F(WebServerTest, ResultPagesSplitTheListInOrder) {
  const auto all = web_recnos("by=name&q=");
  std::vector<std::uint32_t> paged;
  // Pages of two hold 2, 2 and 1 products. Joined together they must equal the unpaged list, with
  // none lost or repeated at a page edge, while total stays 5 on each page.
  for (int page = 1; page <= 3; ++page) {
    auto res = get("/api/results?by=name&q=&size=2&page=" + std::to_string(page));
    ASSERT_TRUE(res && res->status == 200);
    const auto json = testing::parse_json(res->body);
    EXPECT_EQ(json["total"].number, 5);
    for (const auto& p : json["products"].array)
      paged.push_back(static_cast<std::uint32_t>(p["recno"].number));
  }
  EXPECT_EQ(paged, all);
  // A page past the end is answered with an empty list, not an error.
  EXPECT_EQ(testing::parse_json(get("/api/results?by=name&page=9&size=2")->body)["products"].array.size(),
            0u);
}

TEST_F(WebServerTest, OversizedRequestsAreRefused) {
  // 9000 letters exceed the library's 8 KB limit on the request line, hence 414. The 101-letter
  // text in the page test fits that limit and gets the server's own 400.
  auto long_path = get("/results?q=" + std::string(9000, 'a'));
  ASSERT_TRUE(long_path);
  EXPECT_EQ(long_path->status, 414);
  httplib::Headers big{{"X-Filler", std::string(9000, 'x')}};
  auto big_headers = client_->Get("/", big);
  // The server may answer with an error or drop the connection without a response; either counts
  // as a refusal.
  EXPECT_TRUE(!big_headers || big_headers->status >= 400);
  auto posted = client_->Post("/results", std::string(4096, 'x'), "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_GE(posted->status, 400);
  // The server still answers.
  EXPECT_EQ(get("/healthz")->status, 200);
}

}  // namespace
}  // namespace tarsel::web
