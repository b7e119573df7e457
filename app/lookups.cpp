/*
 * Runs the menu's searches over the catalogue's work area and shared memory values. The look-ups
 * that prompt store a starting value, let an input field edit it, and read it back to seek or
 * filter; the record screen then opens at the record reached. Esc at a prompt returns before any
 * positioning. The index is set before the seek that depends on it, and soft seek and the filter
 * are switched off at the end because they would carry over into later look-ups.
 */
#include "app/lookups.h"

#include "app/catalogue/main_values.h"
#include "app/catalogue/tables.h"
#include "screens/browse.h"
#include "screens/custedit.h"
#include "screens/pickit.h"
#include "services/screen/key_codes.h"
#include "services/screen/read_fields.h"
#include "services/tables/table.h"
#include "util/ascii.h"

namespace tarsel::app {
namespace {

using tables::Value;
namespace main_value = catalogue::main_value;

constexpr int kDaysBack = 180;
constexpr int kTextLength = 15;

// The name, vendor and type keys are built with uppe(), so "abc  " has to become "ABC" to match; a
// value that is not text counts as empty.
std::string trimmed_upper(const Value& v) {
  return util::upper_ascii(util::trim_right(v.is_text() ? v.as_text() : std::string()));
}

Value memory_value(Context& ctx, std::string_view name) {
  const Value* v = ctx.db.memory().find(name);
  return v ? *v : Value();
}

// Declares an input field on a memory value one column after the prompt.
void field_after_prompt(Context& ctx, std::string_view name) {
  ctx.console.declare_field_here(screen::memory_field(ctx.db.memory(), name));
}

// Reads the pending fields; false when the read ended with Esc.
bool read(Context& ctx) {
  const bool completed = screen::read_fields(ctx.console, ctx.db);
  ctx.console.discard_fields();
  // The fields are already discarded here, so an Esc leaves none pending for the next read.
  return completed && ctx.console.keyboard().last_key() != screen::key::kEsc;
}

void not_found(Context& ctx, int row) {
  ctx.console.say(row, 5, kNotFound);
  // Keys typed ahead would otherwise dismiss the message before it is seen.
  ctx.console.keyboard().discard_typeahead();
  ctx.console.keyboard().wait_key();
}

void select_catalogue(Context& ctx) { ctx.db.select(catalogue::kCatalogueArea); }

}  // namespace

void text_lookup(Context& ctx, const TextLookup& lookup) {
  select_catalogue(ctx);
  ctx.db.set_caller("DBUTILTY", 30);
  ctx.db.set_index(lookup.index.file);
  // FINDNAME may still hold a date or type code from another look-up, so it is overwritten before
  // the field edits it.
  ctx.db.memory().set(main_value::kFindName, Value::text(std::string(main_value::kFindNameLength, ' ')));
  ctx.console.say(21, 2, lookup.prompt);
  field_after_prompt(ctx, main_value::kFindName);
  ctx.console.say(22, 5, lookup.hint);
  if (!read(ctx)) return;
  ctx.db.seek(Value::text(trimmed_upper(memory_value(ctx, main_value::kFindName))));
  if (ctx.db.eof()) {
    not_found(ctx, 23);
    return;
  }
  screens::CUSTEDIT(ctx);
}

void date_lookup(Context& ctx, const catalogue::IndexDefinition& index) {
  select_catalogue(ctx);
  ctx.db.set_caller("DBUTILTY", 40);
  ctx.db.set_index(index.file);
  // The field opens 180 days back: on 30 June of a common year it offers 1 January. The most
  // recent record is reached only by blanking it.
  ctx.db.memory().set(main_value::kFindName, Value::date(tables::today_local().plus_days(-kDaysBack)));
  ctx.console.say(21, 2, "Enter date to start search: ");
  field_after_prompt(ctx, main_value::kFindName);
  ctx.console.say(22, 5, "(Leave blank to start from most recent)");
  if (!read(ctx)) return;
  const Value date = memory_value(ctx, main_value::kFindName);
  if (!date.is_date() || date.as_date().blank()) {
    ctx.db.go_bottom();
  } else {
    ctx.db.set_softseek(true);
    ctx.db.seek(date);
  }
  screens::CUSTEDIT(ctx);
  ctx.db.set_softseek(false);
}

void type_lookup(Context& ctx) {
  // Declared outside the loop, so the list reopens at the item last stored instead of the first.
  int item = 1;
  ctx.db.memory().set(main_value::kItem, Value::number(item));
  for (;;) {
    std::string picked(main_value::kFindNameLength, ' ');
    screens::PICKIT(ctx, picked, item);
    ctx.db.memory().set(main_value::kFindName, Value::text(picked));
    ctx.db.memory().set(main_value::kItem, Value::number(item));
    // Done before the Esc test, so that leaving the list also leaves the catalogue selected.
    select_catalogue(ctx);
    if (ctx.console.keyboard().last_key() == screen::key::kEsc) return;
    ctx.db.set_caller("DBUTILTY", 50);
    ctx.db.set_index(catalogue::kTypeIndex.file);
    ctx.db.seek(Value::text(trimmed_upper(Value::text(picked))));
    if (ctx.db.eof()) {
      ctx.console.clear_to_end_of_screen(23, 0);
      not_found(ctx, 23);
    } else {
      screens::CUSTEDIT(ctx);
    }
  }
}

void browse_by_type(Context& ctx) {
  select_catalogue(ctx);
  ctx.db.set_caller("DBUTILTY", 60);
  ctx.db.set_index(catalogue::kTypeIndex.file);
  for (;;) {
    screens::BROWSE(ctx);
    // Only Esc in the browse ends the loop; leaving the record screen comes back to the browse.
    if (ctx.console.keyboard().last_key() == screen::key::kEsc) return;
    screens::CUSTEDIT(ctx);
  }
}

void free_text_search(Context& ctx) {
  select_catalogue(ctx);
  ctx.db.close_indexes();
  ctx.db.memory().set(main_value::kText, Value::text(std::string(kTextLength, ' ')));
  ctx.console.say(21, 5, "Enter characters, word, or phrase to search for:");
  field_after_prompt(ctx, main_value::kText);
  if (!read(ctx)) return;
  // The filter compares TEXT with upper-cased fields, so TEXT takes its final form before the
  // filter is set.
  ctx.db.memory().set(main_value::kText, Value::text(trimmed_upper(memory_value(ctx, main_value::kText))));
  ctx.db.set_caller("DBUTILTY", 80);
  ctx.db.set_filter(kFreeTextFilter);
  // Moves to the first record that passes the filter; end of file means none does.
  ctx.db.go_top();
  if (ctx.db.eof())
    not_found(ctx, 22);
  else
    screens::CUSTEDIT(ctx);
  ctx.db.set_filter("");
}

}  // namespace tarsel::app
