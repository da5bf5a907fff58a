// File contents per format and the text that the key "remote-path" (or the
// dotted key named in the case) resolves to.
#include <string>

#include <gtest/gtest.h>

#include "config/formats.h"
#include "config/text_form.h"

namespace config {
namespace {

// Both marks are compared as ordinary text with what a file gives, so no case may use a value that
// reads like one of them.
constexpr const char* kFails = "<fails>";
constexpr const char* kAbsent = "<absent>";

// One row of a table. The content is a std::string so that rows can be put together at run time,
// and `key` comes last with a default so that most rows can leave it out. Keys are written in
// lower case because the readers store them that way.
struct Case {
  const char* format;
  std::string content;
  const char* expected;  // text, kAbsent (no value or null) or kFails
  const char* key = "remote-path";
};

// Looks `key` up through dotted levels and gives its text form.
std::string Lookup(const Value::Map& values, std::string_view key) {
  // The whole key is tried before its parts, so a stored name that itself holds dots is found
  // first. The env row "A.B=1" therefore passes whether the reader keeps one flat key or builds
  // levels. A value without a text form, such as null, counts as absent, while lists and maps give
  // an empty text.
  if (auto it = values.find(key); it != values.end()) return TextForm(it->second).value_or(kAbsent);
  const Value::Map* map = &values;
  // Walks one level per round. For "outer.inner" the first round finds the dot at 5, looks up
  // "outer", steps into its map and drops six characters; the second finds no dot, so substr takes
  // all of "inner" and its text is returned.
  for (;;) {
    std::size_t dot = key.find('.');
    auto it = map->find(key.substr(0, dot));
    if (it == map->end()) return kAbsent;
    if (dot == std::string_view::npos) return TextForm(it->second).value_or(kAbsent);
    map = it->second.AsMap();
    // There are name parts left but no map to look them up in, as when "a.b" is asked of a file
    // where "a" is a plain text.
    if (!map) return kAbsent;
    key.remove_prefix(dot + 1);
  }
}

// Folds success and failure into one text, so a single comparison covers values, absent keys and
// rejected files. A mismatch is recorded without stopping, and the remaining rows still run; the
// message carries the file and the error because rows have no names.
void Check(const Case& c) {
  ReadResult result = ParseFormat(c.format, c.content);
  std::string got = result.ok() ? Lookup(*result, c.key) : kFails;
  EXPECT_EQ(got, c.expected) << c.format << " file:\n"
                             << c.content << "\nerror: " << (result.ok() ? "" : result.error());
}

// Plain scalars are typed and then written back as text, so the text can differ from the file:
// 0x10 gives 16, 1_000 gives 1000 and a bare date gains a midnight time in UTC. Quotes or a !!str
// tag keep what was written. An integer too large for 64 bits becomes a float, which is why
// 123456789012345678901234567890 ends in zeros after 17 digits.
TEST(Readers, Yaml) {
  // Only the first document supplies values, but the later ones are still parsed: 63 nested lists
  // in the second document pass, while 65, or an unclosed list, drop the whole file. Text without
  // any value gives an empty map and not an error, whereas a list or a bare text at the top level
  // fails. Where keys repeat after lower-casing, or through an alias used as a key, the later one
  // wins.
  const Case cases[] = {
      {"yaml", "remote-path: /242855/1\n", "/242855/1"},
      {"yml", "Remote-Path: /242855/1\n", "/242855/1"},
      {"yaml", "remote-path: 1337\n", "1337"},
      {"yaml", "remote-path: 0x10\n", "16"},
      {"yaml", "remote-path: 1_000\n", "1000"},
      {"yaml", "remote-path: '0x10'\n", "0x10"},
      {"yaml", "remote-path: \"1_000\"\n", "1_000"},
      {"yaml", "remote-path: 1e3\n", "1000"},
      {"yaml", "remote-path: 1e23\n", "100000000000000000000000"},
      {"yaml", "remote-path: 123456789012345678901234567890\n", "123456789012345680000000000000"},
      {"yaml", "remote-path: true\n", "true"},
      {"yaml", "remote-path: yes\n", "yes"},
      {"yaml", "remote-path: 2024-01-02\n", "2024-01-02 00:00:00 +0000 UTC"},
      {"yaml", "remote-path: '2024-01-02'\n", "2024-01-02"},
      {"yaml", "remote-path: null\n", kAbsent},
      {"yaml", "remote-path: ~\n", kAbsent},
      {"yaml", "remote-path:\n", kAbsent},
      {"yaml", "remote-path: [1, 2]\n", ""},
      {"yaml", "remote-path: {a: 1}\n", ""},
      {"yaml", "remote-path: !!str 12\n", "12"},
      {"yaml", "remote-path: |\n  a\n  b\n", "a\nb\n"},
      {"yaml", "remote-path: >-\n  a\n  b\n", "a b"},
      {"yaml", "remote-path:   /242855/1   # comment\n", "/242855/1"},
      {"yaml", "a: &x /1/2\nremote-path: *x\n", "/1/2"},
      {"yaml", "&k remote-path: v\n*k : w\n", "w"},
      {"yaml", "remote-path: a\nREMOTE-PATH: b\n", "b"},
      {"yaml", "Outer:\n  Inner: 5\n", "5", "outer.inner"},
      {"yaml", "remote-path: /1/2\n---\nremote-path: /3/4\n", "/1/2"},
      {"yaml", "# only a comment\n", kAbsent},
      {"yaml", "", kAbsent},
      {"yaml", "---\n", kAbsent},
      {"yaml", "{\"remote-path\": \"/242855/1\"}", "/242855/1"},
      {"yaml", "remote-path = \"/242855/1\"\n", kFails},
      // Nothing but comments, blanks and further documents may follow the
      // top-level value; a syntax error anywhere drops the whole file.
      {"yaml", "{\"remote-path\": \"/1/2\"} x", kFails},
      {"yaml", "{\"remote-path\": \"/1/2\"}}", kFails},
      {"yaml", "{\"remote-path\": \"/1/2\"},", kFails},
      {"yaml", "{\"remote-path\": \"/1/2\"}]\n", kFails},
      {"yaml", "{\"remote-path\": \"/1/2\"}\nx\n", kFails},
      {"yaml", "{\"remote-path\": \"/1/2\"}\n---x\n", kFails},
      {"yaml", "{remote-path: /1/2}\n...\nx\n", kFails},
      {"yaml", "remote-path: /1/2\n---\n[1, 2\n", kFails},
      {"yaml", "remote-path: /1/2\n---\na: b\n c: d\n", kFails},
      {"yaml", "remote-path: /1/2\n--- " + std::string(65, '[') + std::string(65, ']') + "\n", kFails},
      {"yaml", "{remote-path: /1/2}  # comment\n\n", "/1/2"},
      {"yaml", "{remote-path: /1/2}\n--- x\n", "/1/2"},
      {"yaml", "{remote-path: /1/2}\n...\n", "/1/2"},
      {"yaml", "remote-path: /1/2\n--- " + std::string(63, '[') + std::string(63, ']') + "\n", "/1/2"},
      {"yaml", "- a\n- b\n", kFails},
      {"yaml", "just text\n", kFails},
      {"yaml", "remote-path: [1, 2\n", kFails},
      {"yaml", "a: *missing\n", kFails},
      {"yaml", "a: &x [*x]\n", kFails},
      {"yaml", "? [a]\n: b\n", kFails},
      {"yaml", "a: b\n c: d\n", kFails},
      {"yaml", "remote-path: \"\xff\"\n", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// A mapping's own keys beat merged ones, whichever comes first and whatever their case. Among
// merged mappings the earlier source wins, both inside one list and across repeated "<<" keys,
// which is the reverse of the rule for ordinary repeated keys.
TEST(Readers, YamlMergeKeys) {
  // A source is a mapping or a flat list of mappings, reached directly or through an alias. An
  // empty list merges nothing, but a null, a text or a list inside the list fails the file. A
  // quoted '<<' is an ordinary key, so its value is found one level down under that name.
  const Case cases[] = {
      {"yaml", "d: &d {remote-path: /1/2, x: 1}\n<<: *d\n", "/1/2"},
      {"yaml", "d: &d {remote-path: /1/2}\nlater:\n  <<: *d\n  y: 2\n", "/1/2", "later.remote-path"},
      {"yaml", "d: &d {Remote-Path: /m}\nremote-path: /w\n<<: *d\n", "/w"},
      {"yaml", "d: &d {remote-path: /m}\n<<: *d\nREMOTE-PATH: /w\n", "/w"},
      {"yaml", "a: &a {remote-path: /a}\nb: &b {remote-path: /b}\n<<: [*a, *b]\n", "/a"},
      {"yaml", "a: &a {x: 1}\nb: &b {remote-path: /b}\n<<: [*a, *b]\n", "/b"},
      {"yaml", "a: &a {remote-path: /a}\nb: &b {remote-path: /b}\n<<: *a\n<<: *b\n", "/a"},
      {"yaml", "<<: {remote-path: /inline}\n", "/inline"},
      {"yaml", "a: &a {remote-path: /a}\nb: &b {<<: *a, x: 1}\n<<: *b\n", "/a"},
      {"yaml", "<<: []\nremote-path: /1/2\n", "/1/2"},
      {"yaml", "d: &d {remote-path: /m}\n'<<': *d\n", kAbsent},
      {"yaml", "d: &d {remote-path: /m}\n'<<': *d\n", "/m", "<<.remote-path"},
      {"yaml", "<<: /1/2\nremote-path: /1/2\n", kFails},
      {"yaml", "<<:\nremote-path: /1/2\n", kFails},
      {"yaml", "<<: [{remote-path: /a}, 1]\n", kFails},
      {"yaml", "<<: [[{remote-path: /a}]]\n", kFails},
      {"yaml", "d: &d [{remote-path: /a}]\n<<: *d\n", "/a"},
      {"yaml", "d: &d [/a]\n<<: *d\nremote-path: /1/2\n", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// A repeated member takes the last value, and numbers lose their notation: 1.5e3 gives 1500. After
// the closing brace only blanks and line ends may follow, so even a second object fails. Empty
// text is an error here, unlike in YAML.
TEST(Readers, Json) {
  const Case cases[] = {
      {"json", R"({"remote-path": "/242855/1/0"})", "/242855/1/0"},
      {"json", R"({"REMOTE-PATH": "/1/2"})", "/1/2"},
      {"json", R"({"remote-path": 1337})", "1337"},
      {"json", R"({"remote-path": 1.5e3})", "1500"},
      {"json", R"({"remote-path": 0.25})", "0.25"},
      {"json", R"({"remote-path": 1e23})", "100000000000000000000000"},
      {"json", R"({"remote-path": false})", "false"},
      {"json", R"({"remote-path": null})", kAbsent},
      {"json", R"({"remote-path": [1]})", ""},
      {"json", R"({"Outer": {"Inner": "x"}})", "x", "outer.inner"},
      {"json", R"({"remote-path": "a", "remote-path": "b"})", "b"},
      {"json", R"(["remote-path"])", kFails},
      {"json", R"("text")", kFails},
      {"json", R"({"remote-path": "a",})", kFails},
      {"json", "{\"remote-path\": \"/1/2\"} x", kFails},
      {"json", "{\"remote-path\": \"/1/2\"}}", kFails},
      {"json", "{\"remote-path\": \"/1/2\"},", kFails},
      {"json", "{\"remote-path\": \"/1/2\"}\n{}", kFails},
      {"json", "{\"remote-path\": \"/1/2\"} \t\r\n", "/1/2"},
      {"json", "", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// Unlike YAML and JSON, a repeated key is an error. A key under a table header is found only
// through the table's name, while keys written before the header stay at the top level. Non-ASCII
// characters are fine inside quotes but fail outside them, even where they look like a blank.
TEST(Readers, Toml) {
  // Integers end at the 64-bit limits: -9223372036854775808 is read, and 9223372036854775808, one
  // above the largest, fails. A tiny float rounds to zero and keeps its sign: -2e-324 lies below
  // half of the smallest double (about 4.9e-324) and gives -0. The row with 1.7976931348623159e308
  // is just past the largest double, 1.7976931348623157e308, and fails. A time with an offset
  // shows it twice, as offset and as zone name, except that a zero offset is named UTC.
  const Case cases[] = {
      {"toml", "remote-path = \"/242855/1\"\n", "/242855/1"},
      {"toml", "Remote-Path = '/1/2'\n", "/1/2"},
      {"toml", "remote-path = 1337\n", "1337"},
      {"toml", "remote-path = 0x10\n", "16"},
      {"toml", "remote-path = 1e3\n", "1000"},
      {"toml", "remote-path = 1e23\n", "100000000000000000000000"},
      {"toml", "remote-path = true\n", "true"},
      {"toml", "remote-path = 2024-01-02\n", "2024-01-02 00:00:00 +0000 UTC"},
      {"toml", "remote-path = 2024-01-02T03:04:05+01:00\n", "2024-01-02 03:04:05 +0100 +0100"},
      {"toml", "remote-path = 03:04:05\n", "03:04:05"},
      {"toml", "remote-path = [1, 2]\n", ""},
      {"toml", "[table]\nremote-path = \"/1/2\"\n", kAbsent},
      {"toml", "[table]\nremote-path = \"/1/2\"\n", "/1/2", "table.remote-path"},
      {"toml", "remote-path = \"/1/2\"\n[table]\nx = 1\n", "/1/2"},
      {"toml", "a.b = 1\n", "1", "a.b"},
      {"toml", "remote-path: /242855/1\n", kFails},
      {"toml", "remote-path = \"/1/2\" x\n", kFails},
      {"toml", "remote-path = {a = 1}}\n", kFails},
      {"toml", "remote-path = [1],\n", kFails},
      {"toml", "remote-path = \"/1/2\"\n]\n", kFails},
      {"toml", "remote-path = \"a\"\nremote-path = \"b\"\n", kFails},
      {"toml", "remote-path = \n", kFails},
      {"toml", "remote-path = \xd2\x83\n", kFails},
      {"toml", "remote-path = \"\xc3\xa9\"\xc3\xa9\n", kFails},
      {"toml", "remote-path = \"\"\"a\\ \xc3\xa9\"\"\"\n", kFails},
      {"toml", "remote-path = \"x\"\xe3\x80\x80# ideographic space\n", kFails},
      // The edges of what the conversion takes from toml++.
      {"toml", "remote-path = -9223372036854775808\n", "-9223372036854775808"},
      {"toml", "remote-path = 9223372036854775808\n", kFails},
      {"toml", "remote-path = -0.0\n", "-0"},
      {"toml", "remote-path = inf\n", "inf"},
      {"toml", "remote-path = -inf\n", "-inf"},
      {"toml", "remote-path = nan\n", "nan"},
      // Floats out of a double's range: below it zero, beyond it no number.
      {"toml", "remote-path = 1e-400\n", "0"},
      {"toml", "remote-path = -2e-324\n", "-0"},
      {"toml", "remote-path = 2.5e-10\n", "0.00000000025"},
      {"toml", "remote-path = 1e400\n", kFails},
      {"toml", "remote-path = -1.7976931348623159e308\n", kFails},
      {"toml", "remote-path = 3.14159265358979323846\n", "3.141592653589793"},
      {"toml", "remote-path = 00:00:00\n", "00:00:00"},
      {"toml", "remote-path = 03:04:05.5\n", "03:04:05.5"},
      {"toml", "remote-path = 23:59:59.123456789\n", "23:59:59.123456789"},
      {"toml", "remote-path = 2024-01-02T03:04:05-00:30\n", "2024-01-02 03:04:05 -0030 -0030"},
      {"toml", "remote-path = 2024-01-02T03:04:05Z\n", "2024-01-02 03:04:05 +0000 UTC"},
      {"toml", "remote-path = 2024-01-02T03:04:05.000000001+00:00\n", "2024-01-02 03:04:05.000000001 +0000 UTC"},
  };
  for (const Case& c : cases) Check(c);
}

// Values must be literals: a bare reference such as var.path fails, but "${...}" inside quotes is
// kept unevaluated as text, and "$${" stands for a plain "${". Quotes and braces nested in an
// interpolation do not end it, as the row with f("}") shows. Each attribute needs its own line,
// and a repeated one fails.
TEST(Readers, Hcl) {
  // A heredoc keeps the line end before its closing mark, so the text is "/1/2" plus a newline.
  // With "<<-" the indentation is taken off: lines indented by four and six blanks come out with
  // none and two. A colon may separate key and value inside an object but not at the top level. A
  // labelled block is a container, so "service" exists with an empty text.
  const Case cases[] = {
      {"hcl", "remote-path = \"/242855/1\"\n", "/242855/1"},
      {"tfvars", "remote-path = \"/242855/1\"", "/242855/1"},
      {"hcl", "\"Remote-Path\" = \"/1/2\"\n", "/1/2"},
      {"hcl", "remote-path = 1337\n", "1337"},
      {"hcl", "remote-path = -1.5\n", "-1.5"},
      {"hcl", "remote-path = 1e3\n", "1000"},
      {"hcl", "remote-path = 1e23\n", "100000000000000000000000"},
      {"hcl", "remote-path = true\n", "true"},
      {"hcl", "remote-path = null\n", kAbsent},
      {"hcl", "remote-path = [1, 2,]\n", ""},
      {"hcl", "remote-path = { a = 1, b: \"x\" }\n", ""},
      {"hcl", "obj = {\n  a = 1\n  b = 2\n}\n", "2", "obj.b"},
      {"hcl", "remote-path = \"a\\tb\\u00e9\"\n", "a\tb\xc3\xa9"},
      {"hcl", "remote-path = \"${var.x}/$${y}\"\n", "${var.x}/${y}"},
      {"hcl", "remote-path = \"${f(\"}\")}\"\n", "${f(\"}\")}"},
      {"hcl", "remote-path = <<EOF\n/1/2\nEOF\n", "/1/2\n"},
      {"hcl", "remote-path = <<-EOF\n    a\n      b\n    EOF\n", "a\n  b\n"},
      {"hcl", "# comment\n// comment\n/* block\ncomment */ remote-path = \"/1/2\" # tail\n", "/1/2"},
      {"hcl", "service \"web\" {\n  port = 80\n}\nremote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "service \"web\" {\n  port = 80\n}\n", "", "service"},
      {"hcl", "remote-path = var.path\n", kFails},
      {"hcl", "remote-path = \"a\"\nremote-path = \"b\"\n", kFails},
      {"hcl", "remote-path = \"/1/2\" other = 1\n", kFails},
      {"hcl", "remote-path = \"unterminated\n", kFails},
      {"hcl", "remote-path = <<EOF\nno end\n", kFails},
      {"hcl", "block {\n  a = 1\n", kFails},
      {"hcl", "/* open comment\n", kFails},
      {"hcl", "remote-path: /242855/1\n", kFails},
      {"hcl", "remote-path = 12abc\n", kFails},
      {"hcl", "}\n", kFails},
      {"hcl", "remote-path = {a = 1} x\n", kFails},
      {"hcl", "remote-path = {a = 1}}\n", kFails},
      {"hcl", "remote-path = [1]]\n", kFails},
      {"hcl", "remote-path = \"/1/2\"\n]\n", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// Blanks after the value belong to it, so "/1/2  " keeps both, whereas those around the separator
// go. An escaped blank is part of the key, which gives the name "remote-path x". The last two "a"
// rows hold the same lines in opposite order and show that the later line replaces a leaf by a map
// or a map by a leaf.
TEST(Readers, Properties) {
  const Case cases[] = {
      {"properties", "remote-path=/242855/1\n", "/242855/1"},
      {"props", "remote-path = /1/2\n", "/1/2"},
      {"prop", "remote-path: /1/2\n", "/1/2"},
      {"properties", "remote-path /1/2\n", "/1/2"},
      {"properties", "Remote-Path=/1/2  \n", "/1/2  "},
      {"properties", "# comment\n! comment\n\nremote-path=x\n", "x"},
      {"properties", "remote-path=a\\\n    b\\\n  c\n", "abc"},
      {"properties", "remote\\-path\\ x=1\n", "1", "remote-path x"},
      {"properties", "remote-path=\\u00e9\\t\\n\\q\n", "\xc3\xa9\t\nq"},
      {"properties", "remote-path=\r\n", ""},
      {"properties", "a.b.c=deep\n", "deep", "a.b.c"},
      {"properties", "A.B=1\n", "1", "a.b"},
      {"properties", "a=leaf\na.b=1\n", "1", "a.b"},
      {"properties", "a.b=1\na=leaf\n", "leaf", "a"},
      {"properties", "remote-path=\\u00zz\n", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// A "#" starts a comment only after a blank or after a closed quote, so a#b stays whole. "export"
// is a prefix only when a blank or tab follows it; in "export=1" it is the name itself.
TEST(Readers, Dotenv) {
  // Single quotes keep everything as written. Double quotes decode \n, \" and \\, leave an unknown
  // pair such as \q with its backslash, and may span lines. After the closing quote only blanks, a
  // comment or the line end may follow: in 'it''s' the second quote already closes the value, so
  // the rest fails the file.
  const Case cases[] = {
      {"dotenv", "remote-path=/242855/1\n", kFails},
      {"env", "REMOTE_PATH=/242855/1\n", "/242855/1", "remote_path"},
      {"env", "export NAME=value\n", "value", "name"},
      {"env", "# comment\n\nNAME = spaced out  \n", "spaced out", "name"},
      {"env", "NAME=value # comment\n", "value", "name"},
      {"env", "NAME=a#b\n", "a#b", "name"},
      {"env", "NAME='single $x\\n'\n", "single $x\\n", "name"},
      {"env", "NAME=\"double\\n\\\"q\\\"\"\n", "double\n\"q\"", "name"},
      {"env", "NAME=\"multi\nline\"\n", "multi\nline", "name"},
      {"env", "A.B=1\n", "1", "a.b"},
      {"env", "NAME=\n", "", "name"},
      {"env", "NAME\n", kFails, "name"},
      {"env", "NAME=\"open\n", kFails, "name"},
      {"env", "NAME=\"x\" trailing\n", kFails, "name"},
      {"env", "BAD NAME=1\n", kFails, "name"},
      // The edges of "export", of comments and of quotes.
      {"env", "export=1\n", "1", "export"},
      {"env", "exporter=1\n", "1", "exporter"},
      {"env", "export\tNAME=1\n", "1", "name"},
      {"env", "NAME= #c\n", "", "name"},
      {"env", "NAME=a #c\n", "a", "name"},
      {"env", "NAME=a\t#c\n", "a", "name"},
      {"env", "NAME=\"a\\\\\"\n", "a\\", "name"},
      {"env", "NAME=\"a\\q\"\n", "a\\q", "name"},
      {"env", "NAME=\"\"\n", "", "name"},
      {"env", "NAME=\"v\"\r\n", "v", "name"},
      {"env", "NAME=v\r\n", "v", "name"},
      {"env", "NAME=\"v\" # c\n", "v", "name"},
      {"env", "NAME=\"v\\", kFails, "name"},
      {"env", "NAME=\"", kFails, "name"},
      {"env", "NAME='it''s'\n", kFails, "name"},
  };
  for (const Case& c : cases) Check(c);
}

// Keys before any header live under "default", so the first row finds nothing at the top level and
// the second finds the same key one level down. An empty section still exists, as a map with an
// empty text.
TEST(Readers, Ini) {
  // Quotes are taken off only as a matching pair of two characters: a lone " stays, "" becomes
  // empty, and 'a" is kept whole. The first delimiter decides the split, so "k:a=b" has the value
  // "a=b" and "k=a:b" the value "a:b". A ";" after a value does not start a comment. Section names
  // are trimmed before the check for an empty name, hence "[ ]" fails.
  const Case cases[] = {
      {"ini", "remote-path = /242855/1\n", kAbsent},
      {"ini", "remote-path = /242855/1\n", "/242855/1", "default.remote-path"},
      {"ini", "[Section]\nRemote-Path: /1/2\n", "/1/2", "section.remote-path"},
      {"ini", "; c\n# c\n[s]\nk = \"quoted\"\n", "quoted", "s.k"},
      {"ini", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "1", "s.a"},
      {"ini", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "3", "s.c"},
      {"ini", "[s]\nk = a = b\n", "a = b", "s.k"},
      {"ini", "[empty]\n", "", "empty"},
      {"ini", "[s\nk=1\n", kFails},
      {"ini", "[]\n", kFails},
      {"ini", "no delimiter\n", kFails},
      {"ini", "= value\n", kFails},
      // The edges of quotes, of the first delimiter and of a last line without line end.
      {"ini", "[s]\nk = \"\n", "\"", "s.k"},
      {"ini", "[s]\nk = \"\"\n", "", "s.k"},
      {"ini", "[s]\nk = 'a\"\n", "'a\"", "s.k"},
      {"ini", "[s]\nk = \"a\n", "\"a", "s.k"},
      {"ini", "[s]\nk = 'a'\n", "a", "s.k"},
      {"ini", "[s]\nk:a=b\n", "a=b", "s.k"},
      {"ini", "[s]\nk=a:b\n", "a:b", "s.k"},
      {"ini", "[s]\nk = v ; not a comment\n", "v ; not a comment", "s.k"},
      {"ini", "[s]\nk = last", "last", "s.k"},
      {"ini", "[s]\r\nk = v\r\n", "v", "s.k"},
      {"ini", "[ s ]\nk = v\n", "v", "s.k"},
      {"ini", "[ ]\n", kFails},
      {"ini", "[s] x\n", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// February 29 exists in years divisible by 4, except centuries not divisible
// by 400; a date that does not exist is text in YAML and an error in TOML.
TEST(Readers, LeapDays) {
  // The expected text tells the two outcomes apart: a real date gains a time and a zone, while one
  // kept as text returns exactly as written. The years 1900 and 2100 divide by 100 but not by 400
  // and so have no February 29; 2000 has one.
  const Case cases[] = {
      {"yaml", "remote-path: 1900-02-29\n", "1900-02-29"},
      {"yaml", "remote-path: 2000-02-29\n", "2000-02-29 00:00:00 +0000 UTC"},
      {"yaml", "remote-path: 2100-02-29\n", "2100-02-29"},
      {"yaml", "remote-path: 2024-02-29\n", "2024-02-29 00:00:00 +0000 UTC"},
      {"yaml", "remote-path: 2023-02-29\n", "2023-02-29"},
      {"yaml", "remote-path: 2024-02-30\n", "2024-02-30"},
      {"yaml", "remote-path: 1900-02-28T23:59:59Z\n", "1900-02-28 23:59:59 +0000 UTC"},
      {"yaml", "remote-path: 2000-02-29 12:00:00 +01:00\n", "2000-02-29 12:00:00 +0100 +0100"},
      {"yaml", "remote-path: 2024-12-31\n", "2024-12-31 00:00:00 +0000 UTC"},
      {"yaml", "remote-path: 2024-12-32\n", "2024-12-32"},
      {"yaml", "remote-path: 2024-04-31\n", "2024-04-31"},
      {"toml", "remote-path = 1900-02-29\n", kFails},
      {"toml", "remote-path = 2000-02-29\n", "2000-02-29 00:00:00 +0000 UTC"},
      {"toml", "remote-path = 2100-02-29\n", kFails},
      {"toml", "remote-path = 2024-02-29\n", "2024-02-29 00:00:00 +0000 UTC"},
      {"toml", "remote-path = 2100-02-29T00:00:00Z\n", kFails},
      {"toml", "remote-path = 2000-02-29T23:59:59-01:30\n", "2000-02-29 23:59:59 -0130 -0130"},
      {"toml", "remote-path = 2024-02-29T01:02:03\n", "2024-02-29 01:02:03 +0000 UTC"},
      {"toml", "remote-path = 2100-02-28\n", "2100-02-28 00:00:00 +0000 UTC"},
  };
  for (const Case& c : cases) Check(c);
}

// A line ending in an odd number of backslashes goes on; an even number are
// escaped backslashes, so a Windows path keeps the next line's key.
TEST(Readers, PropertiesLineContinuation) {
  // The C++ literals double each backslash. "a\\\\\\\n b" is three backslashes in the file: the
  // first two make one literal backslash, the third joins the lines, and the value is "a\b". A
  // joined line is not examined afresh, so "#b" stays part of the value, and a blank one simply
  // ends it. Comment lines never continue, and a lone carriage return also ends a line.
  const Case cases[] = {
      {"properties", "remote-path=/1\\\n  /2\n", "/1/2"},
      {"properties", "remote-path=C:\\\\\nnext=1\n", "C:\\"},
      {"properties", "remote-path=C:\\\\\nnext=1\n", "1", "next"},
      {"properties", "remote-path=a\\\\\\\n b\n", "a\\b"},
      {"properties", "remote-path=C:\\\\dir\\\\\nother=x\n", "C:\\dir\\"},
      {"properties", "remote-path=C:\\\\dir\\\\\nother=x\n", "x", "other"},
      {"properties", "remote-path=a\\\r\n b\r\n", "ab"},
      {"properties", "remote-path=a\\\r b\r", "ab"},
      {"properties", "remote-path=a\\\n#b\n", "a#b"},
      {"properties", "remote-path=a\\", "a"},
      {"properties", "remote-path=a\\\n", "a"},
      {"properties", "remote-path=a\\\n\nnext=1\n", "a"},
      {"properties", "remote-path=a\\\n\nnext=1\n", "1", "next"},
      {"properties", "# comment\\\nremote-path=x\n", "x"},
      {"properties", "remote\\\n  -path=x\n", "x"},
  };
  for (const Case& c : cases) Check(c);
}

// Block comments end at the first "*/" after their opening "/*".
TEST(Readers, HclComments) {
  const Case cases[] = {
      {"hcl", "/*/ remote-path = \"/0\" */ remote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/**/remote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/***/remote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/* * / */remote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/* a */ */ remote-path = \"/1/2\"\n", kFails},
      {"hcl", "remote-path = /* x */ \"/1/2\" /* y */\n", "/1/2"},
      {"hcl", "remote-path = [1, /* 2, */ 3]\n", ""},
      {"hcl", "remote-path = \"/1/2\" // x /* y\n", "/1/2"},
      {"hcl", "remote-path = \"/* not a comment */\"\n", "/* not a comment */"},
      {"hcl", "/* # // */ remote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/*\nremote-path = \"/0\"\n*/\nremote-path = \"/1/2\"\n", "/1/2"},
      {"hcl", "/*/ remote-path = \"/1/2\"\n", kFails},
      {"hcl", "remote-path = \"/1/2\"\n/*", kFails},
      {"hcl", "remote-path = \"/1/2\"\n/* *", kFails},
      {"hcl", "remote-path = \"/1/2\"\n/", kFails},
  };
  for (const Case& c : cases) Check(c);
}

// "a=1" is valid in several of the formats, so the failure comes from the name alone.
TEST(Readers, UnknownFormatFails) { EXPECT_FALSE(ParseFormat("conf", "a=1").ok()); }

// Input that a careless reader would recurse on, loop on or crash on.
TEST(Readers, HostileInputFailsOrYieldsNothing) {
  // Closed properly, so that depth is the only thing wrong with it; a parser that used one stack
  // frame per bracket could run out of stack.
  const std::string deep_flow = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_brace = "a = " + std::string(100000, '{');
  const std::string deep_json = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  std::string deep_block;
  // Line i is indented by i blanks, which makes each key the child of the one before: 2000 levels
  // in about 2 MB of text.
  for (int i = 0; i < 2000; ++i) deep_block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  // One name and 5000 dots make 5001 levels, all but the first with an empty name.
  std::string deep_key = "a" + std::string(5000, '.') + "=1\n";
  std::string deep_toml = "[a";
  for (int i = 0; i < 50000; ++i) deep_toml += ".a";
  deep_toml += "]\n";
  // Each alias nests the one before it, deeper than any one line does.
  std::string alias_chain = "a0: &a0 []\n";
  // Every step wraps the previous anchor in 30 lists, well within what one line may nest, but 99
  // steps add up to 2970 levels. Only a depth counted through the aliases notices this.
  for (int i = 1; i < 100; ++i) {
    alias_chain += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " " + std::string(30, '[') + "*a" +
                   std::to_string(i - 1) + std::string(30, ']') + "\n";
  }
  std::string binary;
  // The factor is odd, so the low byte runs through all 256 values before it repeats. The bytes,
  // starting with zero, are the same in every run, which keeps a failure repeatable.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xff);
  const std::pair<const char*, std::string> inputs[] = {
      {"yaml", "a: " + deep_flow},
      {"yaml", deep_block},
      {"json", deep_json},
      {"hcl", deep_brace},
      {"properties", deep_key},
      {"toml", "a = " + deep_flow},
      {"yaml", binary},
      {"json", binary},
      {"toml", binary},
      {"hcl", binary},
      {"properties", binary},
      {"env", binary},
      {"ini", binary},
      {"toml", deep_toml},
  };
  for (const auto& [format, text] : inputs) {
    ReadResult result = ParseFormat(format, text);
    // Either outcome is fine here as long as the call returns; a file that does parse must not
    // produce the key the other tests look for.
    if (result.ok()) {
      for (const auto& [key, value] : *result) EXPECT_NE(key, "remote-path");
    }
  }
  // Inputs nested this deeply must be refused, not merely survived. For the binary text, the deep
  // block and the deep TOML inputs the loop above accepts both outcomes.
  EXPECT_FALSE(ParseFormat("yaml", "a: " + deep_flow).ok());
  EXPECT_FALSE(ParseFormat("json", deep_json).ok());
  EXPECT_FALSE(ParseFormat("hcl", deep_brace).ok());
  EXPECT_FALSE(ParseFormat("properties", deep_key).ok());
  EXPECT_FALSE(ParseFormat("yaml", alias_chain).ok());
}

// Nine levels of aliases each repeating the one before ten times would be
// 10^9 nodes if copied; shared, it is a few dozen.
TEST(Readers, YamlAliasBombIsShared) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  // Each round writes one list of ten aliases to the name before it, starting with "b: &b [*a, *a,
  // ...]". `prev` moves on only after the line is complete, since an alias needs an anchor that
  // already exists.
  for (char name = 'b'; name <= 'j'; ++name) {
    bomb += std::string(1, name) + ": &" + name + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", " : "") + "*" + prev;
    bomb += "]\n";
    prev = name;
  }
  bomb += "remote-path: /242855/1\n";
  ReadResult result = ParseFormat("yaml", bomb);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(Lookup(*result, "remote-path"), "/242855/1");
  // The outermost list gives an empty text like any other list, so asking for it does not walk its
  // members.
  EXPECT_EQ(Lookup(*result, "j"), "");
}

// `base`, a mapping of `keys` members, merged into `merges` mappings, the
// text padded with a comment of `padding` bytes.
std::string MergedManyTimes(int keys, int merges, std::size_t padding = 0) {
  // With two keys and one merge the text holds "base: &b {k0: 0, k1: 1}" and "m0: {<<: *b}". Each
  // value equals its key's number, so a lookup such as m99.k42 can be checked without a table.
  std::string text = "remote-path: /242855/1\nbase: &b {";
  for (int i = 0; i < keys; ++i) text += (i ? ", k" : "k") + std::to_string(i) + ": " + std::to_string(i);
  text += "}\n";
  for (int i = 0; i < merges; ++i) text += "m" + std::to_string(i) + ": {<<: *b}\n";
  // Without this test a padding of 0 would wrap to a huge length in padding - 1.
  if (padding > 0) text += "#" + std::string(padding - 1, 'x') + "\n";
  return text;
}

// Each merge copies the merged members: the copies may cost about eight bytes
// per byte of text beyond a floor, and a text that merges more is dropped.
TEST(Readers, YamlMergesCostInProportionToTheText) {
  // The padding holds no data but raises the allowance: 3,145,728 bytes at about eight each give
  // some 25 million, roughly 100 for each of the 250,000 copied members. The rows that look up a
  // merged key in the last mapping show that merging ran to the end.
  const Case cases[] = {
      {"yaml", MergedManyTimes(100, 100), "/242855/1"},
      {"yaml", MergedManyTimes(100, 100), "42", "m99.k42"},
      // 250,000 members copied from 12 KB of text.
      {"yaml", MergedManyTimes(500, 500), kFails},
      // The same from a text of 3 MiB.
      {"yaml", MergedManyTimes(500, 500, std::size_t{3} << 20), "/242855/1"},
      {"yaml", MergedManyTimes(500, 500, std::size_t{3} << 20), "7", "m499.k7"},
  };
  for (const Case& c : cases) Check(c);
}

// Merging empty mappings copies nothing, but takes time: each counts.
TEST(Readers, YamlMergesOfEmptyMappingsCount) {
  // One empty mapping is already in the list, so the loop starts at 1 to reach 1000.
  std::string empties = "remote-path: /242855/1\ne: &e [{}";
  for (int i = 1; i < 1000; ++i) empties += ", {}";
  empties += "]\n";
  std::string few = empties;
  // A thousand merges of a thousand mappings make 1,000,000 steps and are refused; the ten merges
  // in `few` make 10,000 and pass.
  for (int i = 0; i < 1000; ++i) empties += "m" + std::to_string(i) + ": {<<: *e}\n";
  for (int i = 0; i < 10; ++i) few += "m" + std::to_string(i) + ": {<<: *e}\n";
  Check({"yaml", empties, kFails});
  Check({"yaml", few, "/242855/1"});
  // The mapping exists although nothing was merged into it, so its text is empty and not kAbsent.
  Check({"yaml", few, "", "m9"});
}

}  // namespace
}  // namespace config
