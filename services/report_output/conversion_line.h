#pragma once
// The lines of the two ASCII conversions of a table, DATABASE.COL
// (columnar: the fields' text forms side by side) and DATABASE.DEL
// (delimited: comma-separated, character fields in double quotes). Memo
// fields and binary data are left out (left_out_of_conversions()); the binary
// fields of Visual FoxPro are written decoded: an integer as a number of 11
// digits, a currency as one of 20 with 4 decimals, a double as one of 20,
// a timestamp as its date. Every line ends with CR LF.
//
// Each value is written in its text form, the form a record stores it in,
// computed from the value: a character value padded to the field's width,
// a number right-aligned in the width with the field's decimals (a blank
// number is 0), a date as YYYYMMDD (8 blanks when empty), a logical as T
// or F. A table without memo fields is written from its stored bytes
// unchanged instead. Control bytes inside a field are written as blanks
// (control_blanks.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/dbf_header.h"
#include "services/tables/table.h"
#include "services/tables/value.h"

namespace tarsel::reports {

enum class ConversionForm { kColumnar, kDelimited };

inline constexpr std::string_view kColumnarName = "DATABASE.COL";
inline constexpr std::string_view kDelimitedName = "DATABASE.DEL";

// A character value's text form: the text padded with blanks (or cut) to `width`.
void append_padded(std::string_view text, int width, std::string& out);
// The text form of a field's value.
void append_text_form(const tables::DbfField& field, const tables::Value& value, std::string& out);
// A field of the delimited file from its text form: character fields in
// double quotes without trailing blanks (quotes inside kept as they are),
// other types without leading blanks and without quotes.
void append_delimited(char field_type, std::string_view text_form, std::string& out);

// True when `stored` is already the text form of its own number: the form
// the number would be written in (right-aligned, no leading zeros, exactly
// `decimals` digits after the point, no negative zero, few enough digits to
// read back unchanged), so it can be copied instead of computed.
bool is_standard_number(std::string_view stored, int decimals);

// Types whose fields the conversions leave out: memos, pictures and OLE
// objects (M P G), and Visual FoxPro's binary data and hidden fields (Q W 0).
bool left_out_of_conversions(char type);

class ConversionLine;

// The bytes of the columnar file of every record of `table` (`columnar` its
// columnar line): every columnar line is as long as the first, and the file
// ends with 1Ah; 0 for a table without records.
std::uint64_t columnar_file_bytes(const tables::Table& table, const ConversionLine& columnar);

// The line of one record of `table` in either form.
class ConversionLine {
 public:
  ConversionLine(const tables::Table& table, ConversionForm form);
  // Appends the record's line; returns the number of its fields whose
  // control bytes were written as blanks.
  int append(std::string_view record, std::string& out) const;
  std::string line(std::string_view record) const;

 private:
  // How a written field's text form comes from its stored bytes.
  enum class Source : unsigned char {
    kStored,    // the stored bytes are its text form
    kNumber,    // the stored bytes when they are their number's text form (is_standard_number)
    kDate,      // the stored bytes when they are a readable date, else 8 blanks
    kComputed,  // computed from the value
  };
  struct Written {
    int field = 0;
    Source source = Source::kComputed;
  };
  // Written fields side by side in the record whose text forms come from
  // their stored bytes: their columnar text is those bytes at once when
  // each holds its text form.
  struct Run {
    std::size_t first = 0, end = 0;  // within written_
    std::size_t offset = 0, length = 0;  // within the record
  };

  void append_field(int field, std::string_view record, std::string& text_form) const;
  // Returns the number of fields whose control bytes became blanks.
  int append_run(const Run& run, std::string_view record, std::string& out) const;
  // A field of a record whose stored fields hold no control byte.
  void append_delimited_field(const Written& w, std::string_view record, std::string& text_form,
                              std::string& out) const;
  // A field of another record: 1 when its control bytes became blanks.
  int append_blanked_delimited_field(const Written& w, std::string_view record, std::string& text_form,
                                     std::string& out) const;
  bool stored_runs_clean(std::string_view record) const;
  bool holds_text_form(const Written& w, std::string_view stored) const;

  const tables::Table& table_;
  ConversionForm form_;
  bool stored_form_;         // no memo field: stored bytes as they are
  std::vector<int> fields_;  // the written fields, in the table's order
  std::vector<tables::DbfField> shown_;  // each field as written (binary_fields.h: display_field)
  std::vector<Written> written_;  // fields_ with where their text forms come from
  std::vector<Run> runs_;         // written_ cut into runs (a computed field is a run of its own)
};

}  // namespace tarsel::reports
