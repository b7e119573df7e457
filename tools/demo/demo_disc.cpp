/*
 * Lays out a demo disc under one output directory. The usual run clears CAT and ARCHIVES, makes
 * one product list, and passes it to the tables and then to the archives, so that each zip's name
 * matches a CATNAME; the readme and the program link come last. A large run writes only generated
 * tables and the link. The first step that fails ends the run with its Status, and what was
 * written before it stays on disk.
 */
#include "tools/demo/demo_disc.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "tools/demo/demo_catalogue.h"
#include "tools/generator/catalogue_generator.h"

extern char** environ;

namespace tarsel::demo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFileBytes = 150 * 1024;

// The stream is closed before it is tested, so a failure while flushing the last buffered bytes is
// reported too.
Status write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? Status::Ok() : Status::IoError("cannot write " + path.string());
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Deletes everything below `dir` first, so it must only be given directories that the demo owns.
Status fresh_directory(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return ec ? Status::IoError("cannot create " + dir.string() + ": " + ec.message()) : Status::Ok();
}

// Each product's texts are written to a staging directory, zipped from there and replaced by the
// next product's. The file names are the same for each product, so the directory is emptied in
// between.
Status write_archives(const fs::path& archives, const std::vector<Product>& products) {
  const fs::path staging = archives / ".staging";
  bool big_done = false;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const Product& p = products[i];
    // Besides products without a CATNAME, indexes 3, 14, 25 and so on go without an archive,
    // though their table records name one.
    if (p.catname.empty() || i % 11 == 3) continue;  // most products, not all, have an archive
    if (Status s = fresh_directory(staging); !s.ok()) return s;
    std::vector<fs::path> files;
    for (const ArchiveFile& f : archive_files(p, !big_done)) {
      files.push_back(staging / f.name);
      if (Status s = write_bytes(files.back(), f.text); !s.ok()) return s;
    }
    // Set after the first product that is really packed, so a skipped first product does not cost
    // the disc its big file.
    big_done = true;
    // zip adds to an archive that already exists; unique CATNAMEs and a fresh ARCHIVES directory
    // keep each product in its own.
    if (Status s = run_zip(archives / (p.catname + ".ZIP"), files); !s.ok()) return s;
  }
  std::error_code ec;
  fs::remove_all(staging, ec);
  return Status::Ok();
}

Status link_program(const fs::path& cat, const fs::path& program) {
  if (program.empty()) return Status::Ok();
  std::error_code ec;
  // A relative link target would be resolved from CAT and not from the directory the command ran
  // in, so the path is made absolute.
  const fs::path target = fs::absolute(program, ec);
  if (ec || !fs::exists(target)) return Status::NotFound("no program at " + program.string());
  // Fails if the name exists already, which is why CAT has to be made anew before this.
  fs::create_symlink(target, cat / "tarsel", ec);
  return ec ? Status::IoError("cannot link the program: " + ec.message()) : Status::Ok();
}

}  // namespace

// `archives` is printed as given; write_demo_disc passes an absolute path, so the text holds
// wherever it is read.
std::string readme_text(std::size_t products, const fs::path& archives) {
  return crlf_lines({
      "TARSEL DEMO DISC",
      "",
      "This directory holds a demonstration catalogue of " + std::to_string(products) + " products.",
      "Start Tarsel in this directory: change to it and type tarsel (tarsel /M for",
      "monochrome colours), the program installed from its package or by",
      "cmake --install. A demo written by scripts/demo also has the program it",
      "built linked here as ./tarsel.",
      "",
      "The product archives are in the directory",
      "    " + archives.string(),
      "When Tarsel asks where the archives are, give that directory as a DOS path:",
      "drive C: is the root of this machine, so /home/me/demo/ARCHIVES is",
      "C:\\HOME\\ME\\DEMO\\ARCHIVES.",
      "",
      "Some products are not on the disc; they have no archive.",
  });
}

std::vector<ArchiveFile> archive_files(const Product& p, bool big) {
  std::vector<ArchiveFile> files;
  files.push_back({"README.TXT", crlf_lines({p.name, "by " + p.vendor, "", p.description, "", p.advert})});
  files.push_back(
      {"ORDER.TXT", crlf_lines({"To order " + p.name + " write to:", "", p.vendor, p.address1, p.address2,
                                p.address3, p.country, "", "Telephone " + p.phones, "Price " + p.price})});
  // Repeats the description to at least 300 bytes on one line. The added space ends the loop even
  // when the description is empty.
  std::string wide;
  while (wide.size() < 300) wide += p.description + " ";
  files.push_back({"HISTORY.TXT", crlf_lines({"Version history of " + p.name, "", "1.0 first release.",
                                              "A line much wider than the screen: " + wide, "1.1 fixes."})});
  if (big) {
    std::vector<std::string> lines;
    std::size_t size = 0;
    // The 2 counts the CR LF that crlf_lines adds, so `size` is the file's true length, which ends
    // at 153,600 bytes or a little more.
    for (int n = 1; size < kBigFileBytes; ++n) {
      lines.push_back("Line " + std::to_string(n) + " of the manual. " + p.description);
      size += lines.back().size() + 2;
    }
    files.push_back({"MANUAL.TXT", crlf_lines(lines)});
  }
  return files;
}

// -j stores bare file names, without the staging path, and -q keeps zip quiet. Arguments go to the
// program one by one, so spaces in paths need no quoting.
Status run_zip(const fs::path& archive, const std::vector<fs::path>& files) {
  std::vector<std::string> args = {"zip", "-q", "-j", archive.string()};
  for (const fs::path& f : files) args.push_back(f.string());
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, which must not grow or change until the spawn
  // is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zip", nullptr, nullptr, argv.data(), environ) != 0)
    return Status::IoError("cannot run zip (is it installed?)");
  int status = 0;
  // An end by signal counts as failure, as does any exit code but 0.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Status::IoError("zip failed for " + archive.string());
  return Status::Ok();
}

// The demo's types, or one line of definition for each code of a wider shape.
namespace {

// Writes a row for each code the generator can give a product, so that each TYPE in the catalogue
// finds its definition.
Status write_large_types_table(const fs::path& cat, generator::Shape shape) {
  if (shape == generator::Shape::kDemo) return write_types_table(cat);
  std::vector<FileType> types;
  for (const std::string& code : generator::type_codes(shape))
    types.push_back({code, "Programs filed under " + code + "."});
  return write_types_table(cat, types);
}

}  // namespace

Status write_demo_disc(const DiscOptions& o) {
  const fs::path cat = o.out / "CAT", archives = o.out / "ARCHIVES";
  if (Status s = fresh_directory(cat); !s.ok()) return s;
  if (o.large > 0) {
    generator::CatalogueOptions large;
    large.records = o.large;
    large.shape = o.shape;
    if (Status s = generator::write_catalogue(cat / "TARSEL.DBF", large); !s.ok()) return s;
    if (Status s = write_large_types_table(cat, o.shape); !s.ok()) return s;
  } else {
    if (Status s = fresh_directory(archives); !s.ok()) return s;
    // The one list serves tables, archives and readme; a second list with another count or seed
    // would not match.
    const std::vector<Product> products = demo_products(o.products);
    if (Status s = write_demo_tables(cat, products); !s.ok()) return s;
    if (Status s = write_archives(archives, products); !s.ok()) return s;
    std::error_code ec;
    if (Status s = write_bytes(cat / "README", readme_text(products.size(), fs::absolute(archives, ec)));
        !s.ok())
      return s;
  }
  return link_program(cat, o.program);
}

}  // namespace tarsel::demo
