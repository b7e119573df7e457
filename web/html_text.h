#pragma once
// Text into HTML: every catalogue text, memo, type definition, archive
// member name and file content passes through append_html, which leaves no
// character that could open a tag, an entity or an attribute.
#include <string>
#include <string_view>

namespace tarsel::web {

// `utf8` with & < > " ' as character references.
void append_html(std::string& out, std::string_view utf8);
std::string html(std::string_view utf8);

// Bytes from outside (an archive member's name or text) as UTF-8 fit to
// show: kept when they are UTF-8 without control characters, else read
// as code page 437, whose every byte has a visible glyph.
std::string visible_utf8(std::string_view bytes);

}  // namespace tarsel::web
