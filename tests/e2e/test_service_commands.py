"""The five service commands against the fake service: endpoints, escaping,
decoding, envelopes, option sources, silence and failures."""
import json

import pytest

from service import Answer, fatal_message, json_answer

BASE = "/leet/search"
LONG_BAD_PATH = "invalid remote-path (/{itemId}/{categoryId} or /{itemId}/{categoryId}/{fileId}>)"
SHORT_BAD_PATH = "invalid remote-path (/{itemId}/{categoryId}"


def command(words, out):
    """The command line: download commands save into `out`."""
    args = list(words)
    if args[:2] == ["create", "download"]:
        args += ["-l", str(out)]
    return args


@pytest.mark.parametrize("words,target", [
    (("create", "download", "-p", "/242855/1"), "/zip/242855/1"),
    (("create", "download", "-p", "/242855/1/0"), "/bin/242855/1/0"),
    (("create", "download", "-p", "/242855/1/"), "/bin/242855/1/"),
    (("create", "download", "-p", "/242855"), ""),
    (("create", "download", "-p", "/242855/1/0/7"), ""),
    (("read", "details", "-p", "/242855/1"), "/meta/242855/1"),
    (("read", "details", "-p", "/242855/1/0"), ""),
    (("read", "details", "-p", "/242855/1/"), ""),
    (("read", "details", "-p", "/242855"), ""),
    (("read", "files", "-p", "/242855/1"), "/entries/242855/1"),
    (("read", "files", "-p", "/242855/1/0"), "/entry/242855/1/0"),
    (("read", "files", "-p", "/242855/1/"), "/entry/242855/1/"),
    (("read", "files", "-p", "/242855"), ""),
    (("read", "files", "-p", "/242855/1/0/7"), ""),
    (("read", "models", "-t", "presets"), "/aql/presets"),
    (("read", "models", "-t", "categories"), "/categories"),
    (("read", "models", "-t", "compotypes"), "/compotypes"),
    (("read", "models", "-t", "Categories"), ""),
    (("read", "models", "-t", " presets"), ""),
    (("read", "models", "-t", "presets "), ""),
])
def test_endpoints(zelk, service, out, words, target):
    result = zelk(*command(words, out), env=service.env())
    assert result.status == 0, result
    assert service.paths == [BASE + target]


@pytest.mark.parametrize("words,message", [
    (("create", "download", "-p", "242855/1"), LONG_BAD_PATH),
    (("read", "files", "-p", "242855/1"), LONG_BAD_PATH),
    (("read", "details", "-p", "242855/1"), SHORT_BAD_PATH),
])
def test_remote_path_without_leading_slash(zelk, service, out, words, message):
    result = zelk(*command(words, out), env=service.env())
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err) == message
    assert service.requests == [] and service.connects == []


@pytest.mark.parametrize("path", ["/%41b/c", "/a%42/c", "/ab/c%43", "/1/%2F%25"])
def test_remote_path_escapes_reach_the_service_whole(zelk, service, path):
    service.answer(json_answer("{}"))
    result = zelk("read", "details", "-p", path, env=service.env())
    assert result.status == 0, result
    assert service.paths == [BASE + "/meta" + path]


@pytest.mark.parametrize("path,escape", [("/ab/c%4", "%4"), ("/ab/c%", "%"), ("/ab/c%4g", "%4g")])
def test_remote_path_with_an_escape_cut_short(zelk, service, path, escape):
    result = zelk("read", "details", "-p", path, env=service.env())
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith('request failed (setup): parse "https://'), message
    assert message.endswith(f'{BASE}/meta{path}": invalid URL escape "{escape}"'), message
    assert service.requests == [] and service.connects == []


@pytest.mark.parametrize("aql,query", [
    ('(name:"1337")', "%28name%3A%221337%22%29"),
    ("AZaz09-_.~", "AZaz09-_.~"),
    ("two words", "two+words"),
    ("100%20", "100%2520"),
    ("a+b", "a%2Bb"),
    ("\u00e9", "%C3%A9"),
    ("x/y?z#w&v=u", "x%2Fy%3Fz%23w%26v%3Du"),
])
def test_filter_escaping(zelk, service, aql, query):
    result = zelk("run", "filter", "-f", aql, env=service.env())
    assert result.status == 0, result
    assert service.paths == [f"{BASE}/aql?query={query}"]
    assert json.loads(result.out)["command"]["options"] == {"aql-filter": aql}


def test_run_filter_empty_result_line(zelk, service):
    service.answer(json_answer("[]"))
    result = zelk("run", "filter", "-f", '(name:"1337")', env=service.env())
    assert (result.status, result.err) == (0, b"")
    assert result.out == (b'{"command":{"options":{"aql-filter":"(name:\\"1337\\")"},"query":["run","filter"]},'
                          b'"result":{"body":[],"status":"done"}}\n')


@pytest.mark.parametrize("answer,body", [
    (Answer(status=404, headers=[("Content-Type", "text/html")], body=b"<html>404</html>"), "{}"),
    (json_answer("null"), "null"),
    (json_answer('[{"a":1}]'), "{}"),
    (json_answer('{"b":[1,2],"a":{"c":null}}'), '{"a":{"c":null},"b":[1,2]}'),
    (Answer(body=b""), "{}"),
    # A number too large for a double is still a number: the map stays empty.
    (json_answer("1e400"), "{}"),
    (json_answer("-1e400"), "{}"),
    (json_answer(" 1e999 "), "{}"),
    (json_answer("1e308"), "{}"),
    # A surrogate pair is one character; a lone or reversed half is U+FFFD.
    (json_answer(r'{"a":"\ud83d\udc00","b":"\udc00\ud83d","c":"\udbff\udfff"}'),
     '{"a":"\U0001F400","b":"\uFFFD\uFFFD","c":"\U0010FFFF"}'),
])
def test_read_commands_decode_a_map(zelk, service, answer, body):
    for leaf in ("details", "files"):
        service.answer(answer)
        result = zelk("read", leaf, "-p", "/1/2", env=service.env())
        assert result.status == 0, result
        assert result.out == (b'{"command":{"options":{"remote-path":"/1/2"},"query":["read","' + leaf.encode() +
                              b'"]},"result":{"body":' + body.encode() + b',"status":"done"}}\n')


@pytest.mark.parametrize("answer,body", [
    (Answer(status=404, headers=[("Content-Type", "text/html")], body=b"<html>404</html>"), "null"),
    (json_answer("null"), "null"),
    (json_answer('{"items":[{"a":1}]}'), "null"),
    (json_answer('[{"a":1},2,"x",null,[],{"b":true}]'), '[{"a":1},null,null,null,null,{"b":true}]'),
])
def test_list_commands_decode_a_list_of_maps(zelk, service, answer, body):
    for words, options, query in [(("read", "models", "-t", "categories"), '{"remote-type":"categories"}',
                                   '["read","models"]'),
                                  (("run", "filter", "-f", "x"), '{"aql-filter":"x"}', '["run","filter"]')]:
        service.answer(answer)
        result = zelk(*words, env=service.env())
        assert result.status == 0, result
        assert result.out == (b'{"command":{"options":' + options.encode() + b',"query":' + query.encode() +
                              b'},"result":{"body":' + body.encode() + b',"status":"done"}}\n')


def test_download_envelope(zelk, service, out):
    service.answer(Answer(headers=[("Content-Disposition", 'attachment; filename="242855-1.zip"')], body=b"zip"))
    result = zelk("create", "download", "-p", "/242855/1", "-l", ".", env=service.env(), cwd=out)
    assert result.out == (b'{"command":{"options":{"local-path":".","remote-path":"/242855/1"},'
                          b'"query":["create","download"]},"result":{"body":{"filename":"./242855-1.zip"},'
                          b'"status":"done"}}\n')
    assert (out / "242855-1.zip").read_bytes() == b"zip"


def test_options_from_environment_and_configuration_file(zelk, service, out, home):
    result = zelk("read", "files", env=service.env(**{"REMOTE-PATH": "/7/8/9"}))
    assert service.paths[-1] == f"{BASE}/entry/7/8/9"
    assert json.loads(result.out)["command"]["options"] == {"remote-path": "/7/8/9"}

    (home / ".zelk.yaml").write_text(f"remote-path: /5/6\nlocal-path: {out}\nremote-type: compotypes\n")
    result = zelk("create", "download", env=service.env())
    assert service.paths[-1] == f"{BASE}/zip/5/6"
    assert json.loads(result.out)["command"]["options"] == {"local-path": str(out), "remote-path": "/5/6"}
    result = zelk("read", "models", env=service.env())
    assert service.paths[-1] == f"{BASE}/compotypes"
    # A flag wins over both.
    result = zelk("read", "details", "-p", "/3/4", "extra", "words", env=service.env(**{"REMOTE-PATH": "/1/1"}))
    assert service.paths[-1] == f"{BASE}/meta/3/4"
    assert json.loads(result.out)["command"]["options"] == {"remote-path": "/3/4"}


@pytest.mark.parametrize("words", [
    ("create", "download", "-p", "/1/2"), ("read", "details", "-p", "/1/2"), ("read", "files", "-p", "/1/2"),
    ("read", "models", "-t", "presets"), ("run", "filter", "-f", "x"),
])
def test_silent_still_requests(zelk, service, out, words):
    result = zelk("--silent", *command(words, out), env=service.env())
    assert (result.status, result.out, result.err) == (0, b"", b"")
    assert len(service.requests) == 1


@pytest.mark.parametrize("words", [
    ("create", "download", "-p", "/1/2"), ("read", "details", "-p", "/1/2"), ("read", "files", "-p", "/1/2/3"),
    ("read", "models", "-t", "presets"), ("run", "filter", "-f", "x"),
])
def test_request_failure_is_fatal(zelk, service, out, words):
    service.foreign_certificate = True
    result = zelk("-s", *command(words, out), env=service.env())
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith(f'request failed (create): Get "{service.origin}{BASE}'), message
    assert list(out.iterdir()) == []


def test_read_failure_is_fatal(zelk, service):
    service.answer(Answer(body=b"[" * 1000, drop_after=10))
    result = zelk("run", "filter", "-f", "x", env=service.env())
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err).startswith("response failed (read): ")


def test_missing_required_option_makes_no_request(zelk, service):
    result = zelk("read", "models", env=service.env())
    assert (result.status, result.out) == (1, b"")
    assert b"'remote-type' flag value required." in result.err
    assert service.requests == [] and service.connects == []
