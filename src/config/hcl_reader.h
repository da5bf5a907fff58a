// Reads an HCL file (HashiCorp configuration language, native syntax) into
// configuration values.
//
// Contract:
// - A body is a sequence of attributes (key = expression, one per line) and
//   blocks (type, optional labels, "{" body "}"); keys and labels are
//   identifiers (letters, digits, "_", "-", ".") or quoted strings.
// - Expressions: quoted strings (escapes decoded, "${...}" and "%{...}"
//   templates kept as written, "$${" giving "${"), heredocs (<<ID and <<-ID,
//   the latter with the common indentation removed; the text ends with a
//   line feed), numbers (integers, or floats with a point or an exponent),
//   true, false, null, lists [a, b] and objects {k = v, k: v}. Variables,
//   function calls and operators are not evaluated and fail the read.
// - Comments: "#" and "//" to the line end, "/* ... */".
// - The top-level attributes are the values; a block is stored as a list of
//   maps under its type, labels becoming nested maps. An attribute defined
//   twice in one body, or both as attribute and block, fails the read, as
//   does any syntax error or nesting deeper than kMaxDepth.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses HCL `text`.
ReadResult ReadHcl(std::string_view text);

}  // namespace config
