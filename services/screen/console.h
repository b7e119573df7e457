#pragma once
// The screen, keyboard and output services: the 80x25 cells (the display
// memory), the cursor, the colour settings, positioned output, clears,
// frames, saved screens, the output switches with line output, the keyboard
// and the pending input fields. Changes are shown on the terminal by
// refresh(), which the keyboard also calls before it waits for a key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells.h"
#include "platform/printer.h"
#include "platform/status.h"
#include "platform/terminal.h"
#include "services/screen/alternate_file.h"
#include "services/screen/color_settings.h"
#include "services/screen/input_field.h"
#include "services/screen/keyboard.h"
#include "services/tables/value.h"

namespace tarsel::screen {

// The eight frame characters (top-left, top, top-right, right, bottom-right,
// bottom, bottom-left, left), as code page 437 bytes.
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

class Console {
 public:
  Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The terminal that shows the cells and gives the keys; the printer that
  // line output reaches while the printer switch is on.
  void attach(platform::Terminal* terminal);
  void attach_printer(platform::Printer* printer) { printer_ = printer; }
  platform::Terminal* terminal() const { return terminal_; }

  // The display memory; whoever writes into it calls refresh() to show it.
  platform::Cells& cells() { return cells_; }
  const platform::Cells& cells() const { return cells_; }
  void refresh();

  // The cursor stands where the last output ended.
  int row() const { return row_; }
  int col() const { return col_; }
  void set_cursor(int row, int col);

  ColorSettings& colors() { return colors_; }
  const ColorSettings& colors() const { return colors_; }
  void set_color(std::string_view text) { colors_.apply(text); }
  // False when the display cannot show colour.
  bool color_display() const;

  // Output at (row, col) in the standard colour; the cursor ends after it.
  void say(int row, int col, std::string_view text);
  void say(int row, int col, const tables::Value& value);
  void say_in(int row, int col, std::string_view text, std::uint8_t attr);
  // Position-only output: moves the cursor there and clears to the end of the line.
  void position(int row, int col);

  // Clears the screen, puts the cursor at (0, 0) and discards the pending fields.
  void clear();
  void clear_to_end_of_line(int row, int col);
  void clear_to_end_of_screen(int row, int col);
  void clear_rect(int top, int left, int bottom, int right);
  // Frame with eight characters; a ninth fills the inside.
  void box(int top, int left, int bottom, int right, std::string_view chars);
  void frame(int top, int left, int bottom, int right, bool double_lines);

  // The whole screen (2,000 cells as character and attribute bytes).
  tables::Value save_screen() const;
  void restore_screen(const tables::Value& saved);
  void save_to_slot() { slot_ = cells_; }
  void restore_from_slot();

  // Output switches. Line output reaches the screen while the console switch
  // is on, the alternate file while the alternate switch is on and one is
  // open, the printer while the printer switch is on.
  bool console_on = true;
  bool alternate_on = false;
  bool printer_on = false;
  AlternateFile& alternate() { return alternate_; }
  // The line form: CR LF, then the values separated by blanks.
  Status line_out(const std::vector<tables::Value>& values);
  // The continuing form: the values only.
  Status continue_out(const std::vector<tables::Value>& values);
  // Bytes to every active output, as line output sends them.
  Status send(std::string_view bytes);
  void bell();

  Keyboard& keyboard() { return keyboard_; }

  // Pending input fields.
  std::vector<InputField>& fields() { return fields_; }
  // Declares a field at (row, col) and shows its value in the unselected colour.
  void declare_field(int row, int col, InputField field);
  // Declares a field one column right of where the preceding output ended.
  void declare_field_here(InputField field) { declare_field(row_, col_ + 1, std::move(field)); }
  void discard_fields() { fields_.clear(); }

  // The year two-digit years are read against (the system clock's, unless set).
  int current_year() const;
  void set_current_year(int year) { year_ = year; }

 private:
  void put_text(int row, int col, std::string_view text, std::uint8_t attr);
  void fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
  void screen_out(std::string_view bytes);
  void new_line();
  void scroll_up();

  platform::Cells cells_{};
  std::optional<platform::Cells> slot_;
  int row_ = 0, col_ = 0;
  ColorSettings colors_;
  platform::Terminal* terminal_ = nullptr;
  platform::Printer* printer_ = nullptr;
  AlternateFile alternate_;
  Keyboard keyboard_;
  std::vector<InputField> fields_;
  std::optional<int> year_;
};

// How line output shows a value: texts as they are, numbers in their width,
// dates as mm/dd/yy, logical values as .T. and .F.
std::string line_text(const tables::Value& value);
// How positioned output shows a value (logical values as T and F).
std::string say_text(const tables::Value& value);

}  // namespace tarsel::screen
