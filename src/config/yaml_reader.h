// Reads a YAML file into configuration values.
//
// Contract:
// - The first document of the stream counts; an empty stream, or a document
//   that is empty or null, gives no values. Any other top level than a
//   mapping is an error, as is any syntax error libyaml reports anywhere in
//   the text: after the first document only comments and further documents
//   may follow, which are checked for syntax and nesting but not loaded.
// - Plain scalars are resolved by ResolvePlainScalar; quoted, literal and
//   folded scalars, and scalars tagged !!str or "!", are text.
// - Mapping keys must be scalars (or aliases of scalars) and are taken as
//   written; a later key replaces an earlier one of the same lower-case form.
// - The plain key "<<" merges: its value, a mapping or a list of mappings,
//   gives its members to the mapping that holds it. Keys written in that
//   mapping win over merged ones, and an earlier mapping of the list (or an
//   earlier "<<") over a later one. Any other value is an error.
// - An alias shares the anchored node; nothing is copied, so a document of
//   nested aliases costs memory in proportion to its text. An alias of an
//   unknown anchor, or of a node still being read, is an error.
// - Merging copies the merged members into the mapping that merges them;
//   what the copies may cost is bounded by the length of the text (about
//   eight bytes of copies per byte of text, beyond a floor of 4 MiB that
//   ordinary files never reach), and a text that merges more is an error.
//   So merges too cost memory and time in proportion to the text.
// - Building uses an explicit stack; nesting deeper than kMaxDepth, counted
//   through aliases (an alias nests its whole node where it stands), is an
//   error.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses YAML `text`.
ReadResult ReadYaml(std::string_view text);

}  // namespace config
