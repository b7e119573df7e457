#pragma once
// The catalogue's tables: their files, aliases, work areas and the fields
// that the system uses. Field widths come from the table files themselves.
#include <string_view>

namespace tarsel::catalogue {

// Work area 1: the catalogue, one record per product.
inline constexpr int kCatalogueArea = 1;
inline constexpr std::string_view kCatalogueAlias = "DBUTIL";
inline constexpr std::string_view kCatalogueTable = "TARSEL.DBF";
inline constexpr std::string_view kCatalogueMemo = "TARSEL.DBT";

// Work area 2: the file-type table; its alias is its file name.
inline constexpr int kTypesArea = 2;
inline constexpr std::string_view kTypesAlias = "DBTYPES";
inline constexpr std::string_view kTypesTable = "DBTYPES.DBF";

// The merge table, opened in a temporary work area only during the start-up
// merge and deleted afterwards.
inline constexpr std::string_view kMergeTable = "MORERECS.DBF";
inline constexpr std::string_view kMergeMemo = "MORERECS.DBT";

// Fields of the catalogue (DBUTIL).
namespace field {
inline constexpr std::string_view kName = "NAME";
inline constexpr std::string_view kVendor = "VENDOR";
inline constexpr std::string_view kAddress1 = "ADDRESS1";
inline constexpr std::string_view kAddress2 = "ADDRESS2";
inline constexpr std::string_view kAddress3 = "ADDRESS3";
inline constexpr std::string_view kCountry = "COUNTRY";
inline constexpr std::string_view kPhones = "PHONES";
inline constexpr std::string_view kWeb = "WEB";
inline constexpr std::string_view kGoodAddress = "GOODADDRES";
inline constexpr std::string_view kCatName = "CATNAME";
inline constexpr std::string_view kType = "TYPE";
inline constexpr std::string_view kPrice = "PRICE";
inline constexpr std::string_view kFileSize = "FILESIZE";
inline constexpr std::string_view kDiskNum = "DISKNUM";
inline constexpr std::string_view kRelDate = "RELDATE";
inline constexpr std::string_view kAddDate = "ADDDATE";
inline constexpr std::string_view kDescription = "DESCRIPTIO";
inline constexpr std::string_view kAdvert = "ADVERT";
// In the combined (OMNIBUS) edition only, in both tables.
inline constexpr std::string_view kLibrary = "LIBRARY";
// The file-type table (DBTYPES): TYPE, DEFINITION and, in the combined
// edition, LIBRARY.
inline constexpr std::string_view kDefinition = "DEFINITION";
}  // namespace field

// The longest library file name (CATNAME, trimmed) that the screens and
// reports show in full; the archive is CATNAME trimmed + ".ZIP".
inline constexpr int kCatNameLength = 8;
inline constexpr std::string_view kArchiveExtension = ".ZIP";

}  // namespace tarsel::catalogue
