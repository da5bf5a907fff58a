#include "net/trust_roots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace net {
namespace {

namespace fs = std::filesystem;

class TrustRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zelk-roots-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "certs");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const fs::path& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  TrustRoots Roots(std::map<std::string, std::string> values) {
    return TrustRootsFromEnvironment([&values](const char* name) -> const char* {
      auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    });
  }

  fs::path dir_;
};

TEST_F(TrustRootsTest, DefaultsWhenNothingIsSet) {
  TrustRoots roots = Roots({{"SSL_CERT_FILE", ""}});
  EXPECT_FALSE(roots.replacesBundle);
  EXPECT_FALSE(roots.replacesDirectories);
}

TEST_F(TrustRootsTest, FileAndDirectoryFilesWithLineEnds) {
  std::string file = Write("roots.pem", "FILE");
  Write("certs/a.pem", "A\n");
  TrustRoots roots = Roots({{"SSL_CERT_FILE", file}, {"SSL_CERT_DIR", (dir_ / "certs").string() + ":"}});
  EXPECT_TRUE(roots.replacesBundle);
  EXPECT_TRUE(roots.replacesDirectories);
  EXPECT_EQ(roots.pem, "FILE\nA\n");

  TrustRoots fileOnly = Roots({{"SSL_CERT_FILE", file}});
  EXPECT_TRUE(fileOnly.replacesBundle);
  EXPECT_FALSE(fileOnly.replacesDirectories);
  EXPECT_EQ(fileOnly.pem, "FILE\n");
}

TEST_F(TrustRootsTest, SpecialFilesAreNotReadAndNothingBlocks) {
  const std::string fifo = (dir_ / "fifo.pem").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "certs" / "0a1b2c3d.0").c_str(), 0600), 0);
  Write("certs/a.pem", "A\n");
  for (const std::string& file : {fifo, std::string("/dev/zero"), dir_.string()}) {
    TrustRoots roots = Roots({{"SSL_CERT_FILE", file}, {"SSL_CERT_DIR", (dir_ / "certs").string()}});
    EXPECT_EQ(roots.pem, "A\n") << file;
  }
  TrustRoots roots = Roots({{"SSL_CERT_FILE", fifo}, {"SSL_CERT_DIR", fifo}});
  EXPECT_TRUE(roots.replacesBundle);
  EXPECT_EQ(roots.pem, "");
}

TEST_F(TrustRootsTest, FilesBeyondTheBoundAreNotUsed) {
  std::string big = Write("big.pem", std::string(kMaxRootsBytes + 1, 'x'));
  Write("certs/a.pem", std::string(kMaxRootsBytes - 10, 'a'));
  Write("certs/b.pem", std::string(20, 'b'));
  TrustRoots roots = Roots({{"SSL_CERT_FILE", big}, {"SSL_CERT_DIR", (dir_ / "certs").string()}});
  // Only one of a.pem and b.pem fits, whichever comes first in the listing.
  EXPECT_LE(roots.pem.size(), kMaxRootsBytes);
  EXPECT_TRUE(roots.pem.size() == kMaxRootsBytes - 9 || roots.pem.size() == 21) << roots.pem.size();
}

}  // namespace
}  // namespace net
