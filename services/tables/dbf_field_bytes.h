#pragma once
// The stored bytes of a value in a field of a table record: numbers
// right-aligned in the field's width with its decimals, dates as YYYYMMDD,
// logicals as T or F, texts as they are; cut or blank-padded to the field's
// width. A value of the wrong type stores a blank field. Memo fields store
// a block number and are written by the memo file's owner.
#include <cstdint>
#include <string>

#include "services/tables/dbf_header.h"
#include "services/tables/value.h"

namespace tarsel::tables {

std::string field_bytes_of(const DbfField& field, const Value& value);
// False when the number needs more than the numeric field's width (it
// would be stored as asterisks).
bool number_fits(const DbfField& field, double value);
// The stored bytes of a memo field that points at `block` (blank for 0).
std::string memo_pointer_bytes(const DbfField& field, std::uint32_t block);

}  // namespace tarsel::tables
