#include "net/trust_roots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_environment.h"
#include "testing/scratch_dir.h"

namespace net {
namespace {

namespace fs = std::filesystem;

class TrustRootsTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch_.Clear({"certs"}); }

  std::string Write(const fs::path& name, const std::string& content) { return scratch_.Write(name, content); }
  // Without `defaults` both default locations are empty, so they add no source and no file can be
  // taken for the default bundle.
  TrustRoots Roots(std::map<std::string, std::string> values, const DefaultRoots& defaults = {}) {
    return TrustRootsFromEnvironment(testing_support::FakeEnvironment(std::move(values)).Lookup(), defaults);
  }

  testing_support::ScratchDir scratch_{"roots"};
  // Refers into `scratch_`, so it must stay declared after it: members are initialised in the
  // order of declaration.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TrustRootsTest, DefaultsWhenNothingIsSet) {
  // A variable set to the empty string counts as unset.
  TrustRoots roots = Roots({{"SSL_CERT_FILE", ""}});
  EXPECT_FALSE(roots.replaces_bundle);
  EXPECT_FALSE(roots.replaces_directories);
}

TEST_F(TrustRootsTest, FileAndDirectoryFilesWithLineEnds) {
  std::string file = Write("roots.pem", "FILE");
  Write("certs/a.pem", "A\n");
  // The trailing colon leaves nothing after it, so it names no further directory. "FILE" gains a
  // line end when appended, while "A\n" already has one.
  TrustRoots roots = Roots({{"SSL_CERT_FILE", file}, {"SSL_CERT_DIR", (dir_ / "certs").string() + ":"}});
  EXPECT_TRUE(roots.replaces_bundle);
  EXPECT_TRUE(roots.replaces_directories);
  EXPECT_EQ(roots.pem, "FILE\nA\n");

  TrustRoots fileOnly = Roots({{"SSL_CERT_FILE", file}});
  EXPECT_TRUE(fileOnly.replaces_bundle);
  EXPECT_FALSE(fileOnly.replaces_directories);
  EXPECT_EQ(fileOnly.pem, "FILE\n");
}

// Each source as "path kind variable usable", for comparing.
std::vector<std::string> Sources(const TrustRoots& roots) {
  std::vector<std::string> shown;
  for (const RootSource& source : roots.sources) {
    shown.push_back(source.path + (source.directory ? " dir " : " file ") +
                    (source.variable.empty() ? "system" : source.variable) + (source.usable ? "" : " unusable"));
  }
  return shown;
}

TEST_F(TrustRootsTest, SourcesSayWhoNamedThem) {
  const std::string file = Write("roots.pem", "FILE");
  const std::string certs = (dir_ / "certs").string();
  const std::string absent = (dir_ / "absent").string();
  // Neither default exists on disk. They are still listed as usable because defaults are reported
  // without being read, and a bundle that cannot be read is never dropped.
  const DefaultRoots defaults{(dir_ / "system.pem").string(), (dir_ / "system").string()};
  using Shown = std::vector<std::string>;
  EXPECT_EQ(Sources(Roots({}, defaults)),
            (Shown{defaults.bundle + " file system", defaults.directory + " dir system"}));
  // The file takes the place of the default bundle only; the default directory stays a source
  // after it.
  EXPECT_EQ(Sources(Roots({{"SSL_CERT_FILE", file}}, defaults)),
            (Shown{file + " file SSL_CERT_FILE", defaults.directory + " dir system"}));
  // The empty entry between the two colons is skipped. `certs` holds no file yet counts as usable,
  // since being listable is enough, whereas a file or directory that cannot be opened is reported
  // as unusable.
  EXPECT_EQ(Sources(Roots({{"SSL_CERT_FILE", absent}, {"SSL_CERT_DIR", certs + "::" + absent}}, defaults)),
            (Shown{absent + " file SSL_CERT_FILE unusable", certs + " dir SSL_CERT_DIR",
                   absent + " dir SSL_CERT_DIR unusable"}));
}

TEST_F(TrustRootsTest, SpecialFilesAreNotReadAndNothingBlocks) {
  const std::string fifo = (dir_ / "fifo.pem").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No process writes to these FIFOs, so a plain blocking open for reading would hang the test
  // rather than fail it.
  ASSERT_EQ(::mkfifo((dir_ / "certs" / "0a1b2c3d.0").c_str(), 0600), 0);
  Write("certs/a.pem", "A\n");
  for (const std::string& file : {fifo, std::string("/dev/zero"), dir_.string()}) {
    TrustRoots roots = Roots({{"SSL_CERT_FILE", file}, {"SSL_CERT_DIR", (dir_ / "certs").string()}});
    EXPECT_EQ(roots.pem, "A\n") << file;
  }
  // A variable that yields nothing still replaces the defaults: the PEM text is empty, with no
  // fallback to the system's bundle.
  TrustRoots roots = Roots({{"SSL_CERT_FILE", fifo}, {"SSL_CERT_DIR", fifo}});
  EXPECT_TRUE(roots.replaces_bundle);
  EXPECT_EQ(roots.pem, "");
}

TEST_F(TrustRootsTest, FilesBeyondTheBoundAreNotUsed) {
  // One byte over the bound, so it is refused even while the PEM text is still empty.
  std::string big = Write("big.pem", std::string(kMaxRootsBytes + 1, 'x'));
  Write("certs/a.pem", std::string(kMaxRootsBytes - 10, 'a'));
  Write("certs/b.pem", std::string(20, 'b'));
  TrustRoots roots = Roots({{"SSL_CERT_FILE", big}, {"SSL_CERT_DIR", (dir_ / "certs").string()}});
  // Only one of a.pem and b.pem fits, whichever comes first in the listing.
  EXPECT_LE(roots.pem.size(), kMaxRootsBytes);
  // Each file gains a line end. With a.pem first the text holds kMaxRootsBytes - 9 bytes, and the
  // 9 left cannot take b.pem's 20; with b.pem first it holds 21, and a.pem no longer fits.
  EXPECT_TRUE(roots.pem.size() == kMaxRootsBytes - 9 || roots.pem.size() == 21) << roots.pem.size();
}

std::string Block(std::string_view label, std::string_view body) {
  return "-----BEGIN " + std::string(label) + "-----\n" + std::string(body) + "\n-----END " + std::string(label) +
         "-----\n";
}

TEST_F(TrustRootsTest, BundleIsDroppedOnlyWhenTheDirectoryHoldsAllOfIt) {
  // Wrapped over two lines, so that the case with one long line and CRLF ends matches only once
  // blanks are removed: both become QUFBQUFB.
  const std::string a = Block("CERTIFICATE", "QUFB\nQUFB");
  const std::string b = Block("CERTIFICATE", "QkJC");
  const std::string c = Block("CERTIFICATE", "Q0ND");
  struct Case {
    const char* name;
    std::string bundle;
    std::map<std::string, std::string> directory;
    // Expected both from the direct check and from the flag that the environment's roots carry.
    bool covered;
  };
  const Case cases[] = {
      {"each in a hash file", "# comment\n" + a + b, {{"0a1b2c3d.0", a}, {"0a1b2c3d.1", b}, {"ffffffff.0", c}}, true},
      {"both in one file", a + b, {{"12345678.0", b + a}}, true},
      {"line ends and wrapping differ",
       "-----BEGIN CERTIFICATE-----\r\nQUFBQUFB\r\n-----END CERTIFICATE-----\r\n",
       {{"12345678.0", a}},
       true},
      {"one missing", a + b + c, {{"0a1b2c3d.0", a}, {"0a1b2c3d.1", b}}, false},
      {"one only under a plain name", a + c, {{"0a1b2c3d.0", a}, {"c.pem", c}}, false},
      {"one only under an upper-case hash", a + c, {{"0a1b2c3d.0", a}, {"0A1B2C3E.0", c}}, false},
      {"one only under a revocation-list name", a + c, {{"0a1b2c3d.0", a}, {"0a1b2c3e.r0", c}}, false},
      {"another kind of block",
       a + Block("TRUSTED CERTIFICATE", "QkJC"),
       {{"0a1b2c3d.0", a}, {"0a1b2c3d.1", b}},
       false},
      {"a block without its end", a + "-----BEGIN CERTIFICATE-----\nQkJC\n", {{"0a1b2c3d.0", a + b}}, false},
      {"a directory block of another kind", b, {{"0a1b2c3d.0", Block("TRUSTED CERTIFICATE", "QkJC")}}, false},
      {"no certificate at all", "# empty\n", {{"0a1b2c3d.0", a}}, false},
  };
  for (const Case& test : cases) {
    // Files of the previous case must not count for this one, and creating link.crt again would
    // throw if it were still there.
    scratch_.Clear({"certs"});
    // The bundle lies in the very directory that is searched, yet cannot cover itself: bundle.crt
    // is not a hash name.
    const std::string bundle = Write("certs/bundle.crt", test.bundle);
    for (const auto& [name, content] : test.directory) Write(fs::path("certs") / name, content);
    const DefaultRoots defaults{bundle, (dir_ / "certs").string()};
    EXPECT_EQ(BundleCoveredByDirectory(defaults.bundle, defaults.directory), test.covered) << test.name;
    EXPECT_EQ(Roots({}, defaults).drops_default_bundle, test.covered) << test.name;
    // SSL_CERT_FILE naming the default bundle itself, through a link too, is no change.
    fs::create_symlink(bundle, dir_ / "link.crt");
    for (const std::string& file : {bundle, (dir_ / "link.crt").string()}) {
      const TrustRoots same = Roots({{"SSL_CERT_FILE", file}}, defaults);
      EXPECT_EQ(same.drops_default_bundle, test.covered) << test.name;
      EXPECT_FALSE(same.replaces_bundle) << test.name;
    }
    // Other roots named in the environment replace the defaults: the question does not arise.
    const std::string copy = Write("copy.crt", test.bundle);
    // The copy has the same content but is another file, and it is the file's identity that
    // decides whether the defaults stand.
    EXPECT_FALSE(Roots({{"SSL_CERT_FILE", copy}}, defaults).drops_default_bundle) << test.name;
    EXPECT_TRUE(Roots({{"SSL_CERT_FILE", copy}}, defaults).replaces_bundle) << test.name;
    EXPECT_FALSE(Roots({{"SSL_CERT_DIR", defaults.directory}}, defaults).drops_default_bundle) << test.name;
    // Even the default bundle named explicitly does not bring the defaults back once SSL_CERT_DIR
    // is set.
    EXPECT_FALSE(
        Roots({{"SSL_CERT_FILE", bundle}, {"SSL_CERT_DIR", defaults.directory}}, defaults).drops_default_bundle)
        << test.name;
  }
}

TEST_F(TrustRootsTest, BundleIsKeptWhenEitherPlaceCannotBeRead) {
  const std::string a = Block("CERTIFICATE", "QUFB");
  const std::string bundle = Write("bundle.crt", a);
  Write("certs/0a1b2c3d.0", a);
  const std::string directory = (dir_ / "certs").string();
  // The pair is covered as it stands, so each refusal below comes from the one argument that
  // changed.
  EXPECT_TRUE(BundleCoveredByDirectory(bundle, directory));
  EXPECT_FALSE(BundleCoveredByDirectory("", directory));
  EXPECT_FALSE(BundleCoveredByDirectory(bundle, ""));
  EXPECT_FALSE(BundleCoveredByDirectory((dir_ / "missing.crt").string(), directory));
  EXPECT_FALSE(BundleCoveredByDirectory(bundle, (dir_ / "missing").string()));
  EXPECT_FALSE(BundleCoveredByDirectory(bundle, bundle));

  // A FIFO under a hash name is passed over, not opened.
  const std::string fifoBundle = Write("fifo-bundle.crt", a + Block("CERTIFICATE", "QkJC"));
  ASSERT_EQ(::mkfifo((dir_ / "certs" / "0a1b2c3e.0").c_str(), 0600), 0);
  // The first certificate is found in 0a1b2c3d.0; the second could only come from the FIFO, so it
  // stays uncovered.
  EXPECT_FALSE(BundleCoveredByDirectory(fifoBundle, directory));
  const std::string fifo = (dir_ / "fifo.crt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(BundleCoveredByDirectory(fifo, directory));
}

}  // namespace
}  // namespace net
