#include "net/trust_roots.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace net {

namespace {

// The usual Linux bundle files, the first existing one is used.
constexpr const char* kBundleFiles[] = {
    "/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",             "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", "/etc/ssl/cert.pem",
};

bool ReadFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  out += data;
  if (!data.empty() && data.back() != '\n') out += '\n';
  return true;
}

std::string Variable(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value != nullptr ? value : "";
}

}  // namespace

TrustRoots TrustRootsFromEnvironment(const EnvLookup& env) {
  TrustRoots roots;
  roots.caFile = Variable(env, "SSL_CERT_FILE");
  std::string dirs = Variable(env, "SSL_CERT_DIR");
  if (dirs.empty()) return roots;
  roots.caPath = dirs;

  std::string pem;
  if (!roots.caFile.empty()) {
    ReadFile(roots.caFile, pem);
  } else {
    for (const char* file : kBundleFiles) {
      if (ReadFile(file, pem)) break;
    }
  }
  std::string_view rest = dirs;
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      std::error_code typeError;
      if (entry.is_regular_file(typeError)) ReadFile(entry.path(), pem);
    }
  }
  roots.pem = std::move(pem);
  return roots;
}

}  // namespace net
