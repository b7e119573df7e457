// The archive listing's parser, the member patterns and the names a
// download is sent under; the unpacking program itself is run by the
// server's tests.
#include "web/archive_contents.h"

#include <gtest/gtest.h>

namespace tarsel::web {
namespace {

// An entry's name is the whole rest of its line after one blank: blanks inside it stay, and a
// second blank in front belongs to the name, so the last entry is " lead". The totals line is not
// taken for a fourth entry.
TEST(ArchiveListing, TakesTheCountedEntriesAndTheirNamesWithBlanks) {
  const auto members = parse_listing(
      "Archive:  /dev/fd/3\n"
      "Zip file size: 829 bytes, number of entries: 3\n"
      "-rw-r--r--  3.0 unx      231 tx defN 20270102.044025 READ ME.TXT\n"
      "drwxr-xr-x  3.0 unx        0 bx stor 19991231.235959 docs/\n"
      "-rw-a--     2.0 fat  4294967296 bx defN 19800101.000000  lead\n"
      "3 files, 826 bytes uncompressed, 425 bytes compressed:  48.5%\n");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].name, "READ ME.TXT");
  EXPECT_EQ((*members)[0].size, 231u);
  EXPECT_EQ((*members)[0].date.to_mmddyy(), "01/02/27");
  EXPECT_TRUE((*members)[1].directory);
  EXPECT_FALSE((*members)[2].directory);
  EXPECT_EQ((*members)[2].name, " lead");
  // 4294967296 is 2 to the power 32, one more than 32 bits hold; a size narrowed on the way would
  // come out as 0.
  EXPECT_EQ((*members)[2].size, 4294967296u);
}

TEST(ArchiveListing, RefusesAListingThatDoesNotHoldWhatItCounts) {
  // In turn: no header at all, two entries counted but one given, a size that is no number, and
  // one entry counted where only the totals line follows.
  for (const char* listing :
       {"", "Zip file size: 9 bytes, number of entries: 2\n-rw-r--r--  3.0 unx 1 tx defN 20270102.044025 a\n",
        "Zip file size: 9 bytes, number of entries: 1\n-rw-r--r--  3.0 unx x tx defN 20270102.044025 a\n",
        "Zip file size: 9 bytes, number of entries: 1\n1 file, 1 bytes uncompressed, 1 bytes compressed:  "
        "0.0%\n"})
    EXPECT_FALSE(parse_listing(listing)) << listing;
}

TEST(MemberPattern, EscapesWildcardsAndALeadingDash) {
  EXPECT_EQ(member_pattern("plain/name.txt"), "plain/name.txt");
  EXPECT_EQ(member_pattern("a*b?[c]\\d"), "a\\*b\\?\\[c\\]\\\\d");
  // A dash counts only in first place, where the argument could be taken for an option.
  EXPECT_EQ(member_pattern("-x"), "\\-x");
  EXPECT_EQ(member_pattern("a-x"), "a-x");
}

TEST(DownloadName, KeepsOnlyTheLastPartInSafeCharacters) {
  EXPECT_EQ(download_name("DOCS/READ.ME"), "READ.ME");
  EXPECT_EQ(download_name("../../etc/passwd"), "passwd");
  // The quote, CR, LF, semicolon and blank become one '_' each, so the name cannot end a quoted
  // header value or start a new header line.
  EXPECT_EQ(download_name("a\"b\r\nc;d e"), "a_b__c_d_e");
  EXPECT_EQ(download_name("dir/"), "dir");
  // A name that is empty or means the parent directory is replaced by a fixed one.
  EXPECT_EQ(download_name(".."), "file");
  EXPECT_EQ(download_name(""), "file");
}

}  // namespace
}  // namespace tarsel::web
