#include "helpers/json.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "helpers/log.h"
#include "json/reader.h"
#include "json/writer.h"
#include "os/write.h"

namespace helpers {

namespace {

// Whether an answer that decoded to null is the literal null: a number too
// large for a double decodes to null as well, and is still a number.
bool IsNullLiteral(std::string_view jsonStr) {
  const std::size_t first = jsonStr.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && jsonStr[first] == 'n';
}

// The map of a decoded answer (`null_literal`: whether the answer is the literal null).
json::Value ToMap(std::optional<json::Value> value, bool null_literal) {
  if (!value) return json::Value::Object();
  if (value->IsObject()) return std::move(*value);
  if (value->IsNull() && null_literal) return json::Value::AbsentObject();
  return json::Value::Object();
}

// The list of maps of a decoded answer.
json::Value ToSliceOfMap(std::optional<json::Value> value) {
  if (!value || !value->IsArray()) return json::Value::AbsentArray();
  // Look before changing: a decoded tree left as it was is released at once.
  const auto& items = std::as_const(*value).Items();
  if (!std::all_of(items.begin(), items.end(), [](const json::Value& item) { return item.IsObject(); })) {
    for (json::Value& item : value->Items()) {
      if (!item.IsObject()) item = json::Value::AbsentObject();
    }
  }
  return std::move(*value);
}

}  // namespace

void MarshalAndPrint(const json::Value& data, bool silent) {
  // The envelope goes out as it is encoded, a piece at a time: a large body
  // is never held twice. Nothing is written when it cannot be encoded.
  if (silent) {
    if (base::Error error = json::CheckWritable(data)) Fatal(*error);
    return;
  }
  const base::Error error = json::WriteInPieces(data, "\n", [](std::string_view piece) {
    // A failed write is ignored; the pieces after it are not tried.
    return os::WriteAll(STDOUT_FILENO, piece) == 0;
  });
  if (error) Fatal(*error);
}

json::Value UnmarshalJSONToMap(std::string_view jsonStr) { return ToMap(json::Parse(jsonStr), IsNullLiteral(jsonStr)); }

json::Value UnmarshalJSONToMap(mem::GrowingBlock answer) {
  const bool null_literal = IsNullLiteral(answer.view());
  return ToMap(json::Parse(std::move(answer)), null_literal);
}

json::Value UnmarshalJSONToSliceOfMap(std::string_view jsonStr) { return ToSliceOfMap(json::Parse(jsonStr)); }

json::Value UnmarshalJSONToSliceOfMap(mem::GrowingBlock answer) { return ToSliceOfMap(json::Parse(std::move(answer))); }

}  // namespace helpers
