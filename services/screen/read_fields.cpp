#include "services/screen/read_fields.h"

#include "services/screen/field_editor.h"
#include "services/screen/key_codes.h"
#include "services/expr/expr_expression.h"

namespace tarsel::screen {
namespace {

enum class Leave { kNext, kEscape };

void show(Console& console, const InputField& field, const std::string& text, std::uint8_t attr) {
  const int row = console.row(), col = console.col();
  console.say_in(field.row, field.col, text, attr);
  console.set_cursor(row, col);
}

struct EditingKey {
  int code;
  void (FieldEditor::*edit)();
};
constexpr EditingKey kEditingKeys[] = {
    {key::kLeft, &FieldEditor::left},           {key::kRight, &FieldEditor::right},
    {key::kHome, &FieldEditor::home},           {key::kEnd, &FieldEditor::end},
    {key::kIns, &FieldEditor::toggle_insert},   {key::kDel, &FieldEditor::del},
    {key::kBackspace, &FieldEditor::backspace}, {key::kCtrlY, &FieldEditor::clear_to_end},
    {key::kCtrlU, &FieldEditor::restore},
};

// Edits until a key asks to leave the field.
Leave edit(Console& console, const InputField& field, FieldEditor& editor) {
  for (;;) {
    show(console, field, editor.text(), console.colors().enhanced);
    console.set_cursor(field.row, field.col + editor.cursor());
    const platform::KeyStroke stroke = console.keyboard().wait_stroke();
    const int code = console.keyboard().last_key();
    // A character key is one whose code is its character (E0h included,
    // unless it marks a grey cursor key).
    if (code == stroke.ascii && code >= 32 && code != 127) {
      if (editor.type(static_cast<unsigned char>(code)) == FieldEditor::Typed::kFilledLast)
        return Leave::kNext;
      continue;
    }
    if (code == key::kEnter) return Leave::kNext;
    if (code == key::kEsc) return Leave::kEscape;
    // Up, Down, Tab, PgUp, PgDn, Ctrl+W and the other keys do nothing here.
    for (const EditingKey& k : kEditingKeys)
      if (k.code == code) (editor.*k.edit)();
  }
}

bool check_passes(const InputField& field, tables::Scope& scope) {
  if (field.check.empty()) return true;
  return tables::Expression::compile(field.check).test(scope);
}

}  // namespace

bool read_fields(Console& console, tables::Scope& scope) {
  std::vector<InputField>& fields = console.fields();
  std::size_t index = 0;
  bool completed = true;
  while (index < fields.size()) {
    InputField& field = fields[index];
    FieldEditor editor(field.value, picture_upper(field.picture));
    Leave leave;
    for (;;) {
      leave = edit(console, field, editor);
      if (leave == Leave::kEscape) break;
      std::optional<tables::Value> value = editor.value(console.current_year());
      if (!value) continue;  // an impossible date cannot leave the field
      const tables::Value previous = field.value;
      field.value = *value;
      if (field.assign) field.assign(field.value);
      if (check_passes(field, scope)) break;
      field.value = previous;  // a refused value does not stay in the variable
      if (field.assign) field.assign(previous);
    }
    show(console, field, field_text(field.value), console.colors().unselected);
    if (leave == Leave::kEscape) {
      completed = false;
      break;
    }
    ++index;
  }
  console.discard_fields();
  return completed;
}

}  // namespace tarsel::screen
