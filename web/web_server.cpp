/*
 * Answers HTTP requests from the catalogue and its archives. State loads the type list, the about
 * text and the README once; its routes lead to handlers that write a page, JSON, CSV or a file.
 * Handlers that query the catalogue lease a session for just that step, and those that need an
 * archive go through with_archive, which also takes a slot. Failures pass through answer_error, as
 * JSON under /api/ and as a page elsewhere. The constructor sets limits and routes before it
 * binds, so port() is known before run() begins to serve.
 */
#include "web/web_server.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <semaphore>

#include "platform/host_unzip.h"
#include "platform/program_exit.h"
#include "services/tables/table.h"
#include "web/archive_pages.h"
#include "web/catalogue_queries.h"
#include "web/catalogue_session.h"
#include "web/catalogue_texts.h"
#include "web/pages.h"
#include "web/plain_file.h"
#include "web/request_query.h"
#include "web/result_forms.h"
#include "web/session_pool.h"
#include "web/text_lines.h"

namespace tarsel::web {
namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kPlain = "text/plain; charset=utf-8";
constexpr std::size_t kReadmeLimit = std::size_t{4} << 20;
constexpr std::size_t kMaxBodyBytes = 1024;  // only GET and HEAD are served: no body is read

// Scripts have no entry of their own and fall back to 'none', so markup that slipped into a page
// could not run one. A page that needs a script or an inline style needs a change here as well.
constexpr const char* kSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

std::vector<std::unique_ptr<Context>> open_sessions(const ServerOptions& options,
                                                    const platform::EnvLookup& env) {
  const SessionPlace place{options.catalogue_dir, env};
  std::vector<std::unique_ptr<Context>> sessions;
  // There are as many sessions as worker threads, and a handler holds one at a time, so a request
  // need not wait for another's. The lower bound of 1 matters: with an empty pool, take() would
  // block forever.
  for (unsigned i = 0; i < std::max(1u, options.threads); ++i)
    sessions.push_back(open_session(place, i == 0));
  return sessions;
}

// Asked for on each result request instead of kept, so a server that runs past New Year uses the
// new year.
int current_year() {
  int y = 0, m = 0, d = 0;
  tables::today_local().ymd(y, m, d);
  return y;
}

// Where a request for API answers is told apart from one for pages.
bool wants_json(const httplib::Request& req) { return req.path.starts_with("/api/"); }

void answer_error(const httplib::Request& req, httplib::Response& res, int status, std::string_view reason) {
  res.status = status;
  if (wants_json(req))
    res.set_content(error_json(reason), std::string(kJson));
  else
    res.set_content(error_page(status, reason), std::string(kHtml));
}

}  // namespace

// What the worker threads share. The lists, the README, the shelf and its reason are set in the
// constructor and not replaced afterwards, so handlers use them without a lock; the session pool
// and the semaphore do their own waiting. The routes capture `this`, so the object must not move,
// which the unique_ptr in WebServer ensures.
struct WebServer::State {
  ServerOptions options;
  SessionPool sessions;
  std::vector<FileType> types;
  std::vector<std::string> about;
  std::optional<std::vector<std::string>> readme;
  httplib::Server http;
  int port = 0;
  std::optional<ArchiveShelf> shelf;
  std::string no_shelf;  // why archives cannot be read
  // One permit for each archive request in progress, which bounds how many unpack at the same
  // time.
  std::counting_semaphore<> archive_slots;

  State(const ServerOptions& o, const platform::EnvLookup& env)
      : options(o),
        sessions(open_sessions(o, env)),
        archive_slots(std::max(1, o.archive_limits.concurrent_reads)) {
    // A missing directory or unzip program does not stop the server: the shelf stays empty, and
    // archive requests for products on the disc get the reason as a 404.
    const auto unzip = platform::find_host_unzip(env);
    if (!options.archives_dir)
      no_shelf = "no archive directory was given (--archives)";
    else if (!unzip)
      no_shelf = "the host has no unpacking program (unzip)";
    else
      shelf.emplace(*unzip, *options.archives_dir, options.archive_limits);
    // This lease lasts to the end of the constructor. An exception from these reads leaves it too,
    // so the server fails at start instead of running without its texts.
    auto session = sessions.take();
    types = file_types(*session);
    about = about_lines(*session);
    readme = readme_lines(*session, kReadmeLimit);
  }

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Runs a handler; a failure of the catalogue's files (a damaged index or
  // memo met on the way) becomes a 500 with its reason, never a crash.
  httplib::Server::Handler guarded(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      const auto start = std::chrono::steady_clock::now();
      try {
        handler(req, res);
      } catch (const std::exception& e) {
        // Exceptions not derived from std::exception pass through to the handler set in limits().
        answer_error(req, res, 500, std::string("the catalogue could not be read: ") + e.what());
      }
      // Set after the try block, so failed requests carry the time as well. It includes waits for
      // a session or an archive slot, but not the sending of a streamed file, which starts after
      // the handler returns.
      const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      res.set_header("Server-Timing", "app;dur=" + std::to_string(spent.count()));
    };
  }

  void results(const httplib::Request& req, httplib::Response& res, const Params& params, bool sortable,
               std::string_view form) {
    // Shared by the results and browse routes. A parameter error ends in 400 before a session is
    // taken.
    const auto parsed = product_query(params, current_year());
    if (const auto* bad = std::get_if<BadRequest>(&parsed)) return answer_error(req, res, 400, bad->reason);
    const ProductQuery& query = std::get<ProductQuery>(parsed);
    ResultPage page;
    {
      // The inner block gives the session back before the page is formatted, so writing a long CSV
      // keeps no session from other requests.
      auto session = sessions.take();
      page = find_products(*session, query);
    }
    if (form == "csv") {
      res.set_header("Content-Disposition", "attachment; filename=\"results.csv\"");
      res.set_content(results_csv(page), "text/csv; charset=utf-8");
    } else if (form == "json") {
      res.set_content(results_json(query, page), std::string(kJson));
    } else {
      res.set_content(results_page(query, page, sortable), std::string(kHtml));
    }
  }

  // The browse view: the whole catalogue in the order of the index its
  // column names (`sort`), by type unless another is asked for.
  void browse(const httplib::Request& req, httplib::Response& res) {
    // Rewrites the view's parameters into those product_query reads: "sort=type&page=2" becomes
    // "by=type&page=2". Other names, `by` itself among them, get 400, so search terms cannot enter
    // here.
    Params params;
    for (const auto& [name, value] : req.params) {
      if (name == "sort")
        params.emplace("by", value);
      else if (name == "page" || name == "size")
        params.emplace(name, value);
      else
        return answer_error(req, res, 400, "unknown parameter");
    }
    if (!params.count("by")) params.emplace("by", "type");
    if (params.find("by")->second == "text") return answer_error(req, res, 400, "unknown order");
    results(req, res, params, true, "html");
  }

  std::optional<ProductDetail> product(const httplib::Request& req, httplib::Response& res) {
    // An unreadable number and an unknown one give the same 404. When the result is empty the
    // answer is already written, so callers just return.
    const auto recno = path_number(req.matches[1].str());
    std::optional<ProductDetail> detail;
    if (recno) {
      auto session = sessions.take();
      detail = product_detail(*session, *recno);
    }
    if (!detail) answer_error(req, res, 404, "no such product");
    return detail;
  }

  // Runs `use` on the product's archive with one of the archive slots;
  // answers 404 for a product without one, 503 when every slot stays busy.
  void with_archive(const httplib::Request& req, httplib::Response& res,
                    const std::function<void(const ProductDetail&, const std::filesystem::path&)>& use) {
    // The cheap checks come first, so a request that cannot succeed takes no slot. product() has
    // already returned its session by now, so waiting for a slot or reading an archive holds up no
    // catalogue query.
    const auto detail = product(req, res);
    if (!detail) return;
    if (!detail->on_disc) return answer_error(req, res, 404, "this product is not on the disc");
    if (!shelf) return answer_error(req, res, 404, no_shelf);
    const auto archive = shelf->archive_of(detail->catname_key);
    if (!archive) return answer_error(req, res, 404, "the archive is not in the archive directory");
    // With every permit out, a request waits up to two seconds for one and then gets 503, so a
    // worker thread is not tied up for long.
    if (!archive_slots.try_acquire_for(std::chrono::seconds(2)))
      return answer_error(req, res, 503, "too many archives are being read; try again");
    // Gives the permit back on every way out, also when `use` throws and guarded() answers 500. It
    // must be built after the acquire succeeds: releasing a permit that was not taken would raise
    // the limit for good.
    struct Release {
      std::counting_semaphore<>& slots;
      ~Release() { slots.release(); }
    } release{archive_slots};
    use(*detail, *archive);
  }

  void listing(const httplib::Request& req, httplib::Response& res, bool json) {
    with_archive(req, res, [&](const ProductDetail& detail, const std::filesystem::path& archive) {
      const auto members = shelf->list(archive);
      // 502 marks a failure in reading the archive, as opposed to the 404s for one that is not
      // there.
      if (!members) return answer_error(req, res, 502, "the archive's listing cannot be read");
      if (json)
        res.set_content(archive_json(detail, *members), std::string(kJson));
      else
        res.set_content(archive_page(detail, *members), std::string(kHtml));
    });
  }

  // The member the second path part names, by its place in the listing.
  std::optional<ArchiveMember> listed_member(const httplib::Request& req, httplib::Response& res,
                                             const std::filesystem::path& archive, std::size_t& index) {
    // The listing is read again for each request, and the client's number serves as a position in
    // it, so no name from the client reaches the shelf. An empty result means the error is already
    // in `res`.
    const auto n = path_number(req.matches[2].str());
    const auto members = shelf->list(archive);
    if (!members) {
      answer_error(req, res, 502, "the archive's listing cannot be read");
      return std::nullopt;
    }
    // Numbers start at 1, so 7 picks element 6. The order of the tests matters: the element may be
    // looked at only after the range check. The subtraction relies on path_number not returning 0,
    // which would wrap around.
    if (!n || *n > members->size() || (*members)[*n - 1].directory) {
      answer_error(req, res, 404, "no such file in the archive");
      return std::nullopt;
    }
    index = *n;
    return (*members)[*n - 1];
  }

  void member_text(const httplib::Request& req, httplib::Response& res, bool json) {
    // Parameters are checked before an archive slot is taken. A name other than `page` leaves `n`
    // empty and gets the same 400 as a bad number.
    std::size_t page_no = 1;
    for (const auto& [name, value] : req.params) {
      const auto n = name == "page" ? path_number(value) : std::nullopt;
      if (!n) return answer_error(req, res, 400, "bad page");
      page_no = *n;
    }
    with_archive(req, res, [&](const ProductDetail& detail, const std::filesystem::path& archive) {
      MemberText text;
      const auto member = listed_member(req, res, archive, text.index);
      if (!member) return;
      // Reads at most the display limit and records in text.cut whether more followed; unlike the
      // download, a cut text is still shown, with that mark.
      const auto bytes = shelf->member(archive, *member, options.archive_limits.shown_bytes, text.cut);
      if (!bytes) return answer_error(req, res, 502, "the file cannot be read from the archive");
      text.name = member->name;
      text.lines = text_lines(*bytes);
      text.page = page_no;
      // Page 1 passes even for an empty file, since 0 is not greater than 0.
      if ((page_no - 1) * kLinesPerPage > text.lines.size())
        return answer_error(req, res, 404, "no such page");
      if (json)
        res.set_content(member_json(text), std::string(kJson));
      else
        res.set_content(member_page(detail, text), std::string(kHtml));
    });
  }

  void member_download(const httplib::Request& req, httplib::Response& res) {
    with_archive(req, res, [&](const ProductDetail&, const std::filesystem::path& archive) {
      std::size_t index = 0;
      const auto member = listed_member(req, res, archive, index);
      if (!member) return;
      bool cut = false;
      const auto bytes = shelf->member(archive, *member, options.archive_limits.member_bytes, cut);
      if (!bytes) return answer_error(req, res, 502, "the file cannot be read from the archive");
      // A shortened file would look complete once saved, so a cut read is refused whole instead of
      // sent in part.
      if (cut) return answer_error(req, res, 413, "the file is larger than this server sends");
      res.set_header("Content-Disposition", "attachment; filename=\"" + download_name(member->name) + "\"");
      res.set_content(*bytes, "application/octet-stream");
    });
  }

  void archive_download(const httplib::Request& req, httplib::Response& res) {
    with_archive(req, res, [&](const ProductDetail& detail, const std::filesystem::path& archive) {
      // The provider below runs after this handler has returned. Its copy of the shared pointer
      // keeps the file open until sending ends, and a std::function needs a capture that can be
      // copied. The archive slot is already free by then, so slow downloads do not use up the
      // slots.
      auto file = std::make_shared<PlainFile>(archive);
      if (!file->is_open()) return answer_error(req, res, 404, "the archive is not in the archive directory");
      res.set_header("Content-Disposition",
                     "attachment; filename=\"" + download_name(detail.archive_file) + "\"");
      res.set_content_provider(file->size(), "application/zip",
                               [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // httplib calls again with a higher offset until the announced
                                 // size is sent. A file of 150,000 bytes goes out as 65,536,
                                 // 65,536 and 18,928. An empty read returns false and ends the
                                 // transfer; without that, a file that became shorter meanwhile
                                 // would keep the loop going.
                                 const std::string chunk =
                                     file->read_at(offset, std::min<std::size_t>(length, 1 << 16));
                                 return !chunk.empty() && sink.write(chunk.data(), chunk.size());
                               });
    });
  }

  // Routes are tried in the order they are added, and a pattern must match the whole path. Since
  // [^/]+ stops at a slash, the product route does not swallow the archive routes. Group 1 is the
  // product number and group 2 the member's place, which product() and listed_member() rely on.
  void routes() {
    http.Get("/", guarded([this](const auto&, auto& res) {
               res.set_content(home_page(types), std::string(kHtml));
             }));
    http.Get("/style.css",
             [](const auto&, auto& res) { res.set_content(std::string(stylesheet()), "text/css"); });
    // Browsers ask for it on every page; there is none.
    http.Get("/favicon.ico", [](const auto&, auto& res) { res.status = 204; });
    // Touches neither sessions nor archives, so it still answers when the catalogue's files cannot
    // be read.
    http.Get("/healthz", [](const auto&, auto& res) { res.set_content("ok\n", std::string(kPlain)); });
    http.Get("/results",
             guarded([this](const auto& req, auto& res) { results(req, res, req.params, false, "html"); }));
    http.Get("/results.csv",
             guarded([this](const auto& req, auto& res) { results(req, res, req.params, false, "csv"); }));
    http.Get("/api/results",
             guarded([this](const auto& req, auto& res) { results(req, res, req.params, false, "json"); }));
    http.Get("/browse", guarded([this](const auto& req, auto& res) { browse(req, res); }));
    http.Get(R"(/product/([^/]+))", guarded([this](const auto& req, auto& res) {
               if (const auto p = product(req, res)) res.set_content(product_page(*p), std::string(kHtml));
             }));
    http.Get(R"(/api/product/([^/]+))", guarded([this](const auto& req, auto& res) {
               if (const auto p = product(req, res)) res.set_content(product_json(*p), std::string(kJson));
             }));
    http.Get(R"(/product/([^/]+)/archive)",
             guarded([this](const auto& req, auto& res) { listing(req, res, false); }));
    http.Get(R"(/api/product/([^/]+)/archive)",
             guarded([this](const auto& req, auto& res) { listing(req, res, true); }));
    http.Get(R"(/product/([^/]+)/archive\.zip)",
             guarded([this](const auto& req, auto& res) { archive_download(req, res); }));
    http.Get(R"(/product/([^/]+)/archive/([^/]+))",
             guarded([this](const auto& req, auto& res) { member_text(req, res, false); }));
    http.Get(R"(/api/product/([^/]+)/archive/([^/]+))",
             guarded([this](const auto& req, auto& res) { member_text(req, res, true); }));
    http.Get(R"(/product/([^/]+)/archive/([^/]+)/download)",
             guarded([this](const auto& req, auto& res) { member_download(req, res); }));
    // This route and the about and README ones use what the constructor loaded, so they take no
    // session and go without guarded().
    http.Get("/api/types",
             [this](const auto&, auto& res) { res.set_content(types_json(types), std::string(kJson)); });
    http.Get("/about", [this](const auto&, auto& res) {
      res.set_content(text_page("About", about), std::string(kHtml));
    });
    http.Get("/api/about", [this](const auto&, auto& res) {
      res.set_content(lines_json("About", about), std::string(kJson));
    });
    http.Get("/readme", [this](const auto& req, auto& res) {
      if (!readme) return answer_error(req, res, 404, "this catalogue has no README file");
      res.set_content(text_page("README", *readme), std::string(kHtml));
    });
    http.Get("/api/readme", [this](const auto& req, auto& res) {
      if (!readme) return answer_error(req, res, 404, "this catalogue has no README file");
      res.set_content(lines_json("README", *readme), std::string(kJson));
    });
    // Has to stay last, as it matches any path and would hide routes added after it.
    http.Get(".*", [](const auto& req, auto& res) { answer_error(req, res, 404, "no such page"); });
  }

  void limits() {
    // httplib calls this when it starts to listen and takes ownership of the raw pointer. The
    // count follows the same rule as open_sessions(), and the two should change together.
    http.new_task_queue = [n = std::max(1u, options.threads)] { return new httplib::ThreadPool(n); };
    http.set_payload_max_length(kMaxBodyBytes);
    http.set_read_timeout(options.io_timeout_seconds, 0);
    http.set_write_timeout(options.io_timeout_seconds, 0);
    // A kept-alive connection occupies a worker thread while it idles, so this timeout decides how
    // soon a quiet client frees the thread for others.
    http.set_keep_alive_timeout(options.io_timeout_seconds);
    http.set_keep_alive_max_count(1000);
    // An answer goes out at once, not after the client's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    // Sent with every answer. "nosniff" keeps a browser from guessing HTML in a file served as
    // another type.
    http.set_default_headers({{"Content-Security-Policy", kSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"X-Frame-Options", "DENY"}});
    // Catches what the routes without guarded() throw, and exceptions that guarded() does not
    // catch. The answer leaves out the details.
    http.set_exception_handler([](const auto& req, auto& res, std::exception_ptr) {
      answer_error(req, res, 500, "internal error");
    });
  }
};

WebServer::WebServer(const ServerOptions& options, const platform::EnvLookup& env)
    : state_(std::make_unique<State>(options, env)) {
  state_->limits();
  state_->routes();
  // With port 0 the system chooses and httplib returns the number, or a negative one on failure.
  // With a fixed port a failed bind leaves state_->port at 0. The one test below covers both.
  if (options.port == 0) {
    state_->port = state_->http.bind_to_any_port(options.host);
  } else if (state_->http.bind_to_port(options.host, options.port)) {
    state_->port = options.port;
  }
  if (state_->port <= 0)
    throw ProgramExit(1, "cannot listen on " + options.host + ":" + std::to_string(options.port));
}

// Stops the server while state_ still exists, since the routes point into it. If another thread is
// in run(), the owner has to let it return first.
WebServer::~WebServer() { stop(); }

int WebServer::port() const { return state_->port; }

// Blocks until stop() is called, from another thread for example. The socket is already bound by
// the constructor.
bool WebServer::run() { return state_->http.listen_after_bind(); }

void WebServer::stop() { state_->http.stop(); }

}  // namespace tarsel::web
