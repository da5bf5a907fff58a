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

}  // namespace

void MarshalAndPrint(const json::Value& data, bool silent) {
  const base::Result<json::Encoded> line = json::Write(data, "\n");
  if (!line.ok()) Fatal(line.error());
  if (silent) return;
  (void)os::WriteAll(STDOUT_FILENO, line->text());  // a failed write is ignored
}

json::Value UnmarshalJSONToMap(std::string_view jsonStr) {
  std::optional<json::Value> value = json::Parse(jsonStr);
  if (!value) return json::Value::Object();
  if (value->IsObject()) return std::move(*value);
  if (value->IsNull() && IsNullLiteral(jsonStr)) return json::Value::AbsentObject();
  return json::Value::Object();
}

json::Value UnmarshalJSONToSliceOfMap(std::string_view jsonStr) {
  std::optional<json::Value> value = json::Parse(jsonStr);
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

}  // namespace helpers
