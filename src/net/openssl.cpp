#include "net/openssl.h"

#include "net/curl_api.h"
#include "os/shared_library.h"

namespace net {

namespace {

// The libraries are opened on first use (libcurl has loaded them by then)
// and never unloaded. The watch, which every TLS request sets up, finds its
// functions through libcurl, whose dependencies are the very libraries it
// uses: that spares opening them again.
struct LoadedWatch {
  OpenSslWatch api{};
  const os::SharedLibrary* curl = LoadedCurlLibrary();
  bool ok = curl != nullptr && !curl->Find({{"SSL_CTX_set_info_callback", api.setInfoCallback},
                                            {"SSL_get_SSL_CTX", api.contextOf},
                                            {"SSL_CTX_set_ex_data", api.setExData},
                                            {"SSL_CTX_get_ex_data", api.getExData},
                                            {"CRYPTO_get_ex_new_index", api.newIndex}});
};

struct LoadedSession {
  OpenSslSession api{};
  base::Result<os::SharedLibrary> ssl =
      os::SharedLibrary::Load("libssl.so.3", {{"SSL_get_version", api.version},
                                              {"SSL_get_current_cipher", api.currentCipher},
                                              {"SSL_CIPHER_get_name", api.cipherName},
                                              {"SSL_get0_alpn_selected", api.alpnSelected}});
};

struct LoadedPeer {
  OpenSslPeer api{};
  base::Result<os::SharedLibrary> ssl =
      os::SharedLibrary::Load("libssl.so.3", {{"SSL_CTX_set_verify", api.setVerify},
                                              {"SSL_CTX_get_verify_mode", api.verifyMode},
                                              {"SSL_CTX_get_verify_callback", api.verifyCallback},
                                              {"SSL_get_ex_data_X509_STORE_CTX_idx", api.storeSslIndex}});
  base::Result<os::SharedLibrary> crypto =
      os::SharedLibrary::Load("libcrypto.so.3", {{"X509_STORE_CTX_get_ex_data", api.storeExData},
                                                 {"X509_STORE_CTX_get0_cert", api.storeCertificate},
                                                 {"X509_get_subject_name", api.subjectName},
                                                 {"X509_get_issuer_name", api.issuerName},
                                                 {"X509_get0_notAfter", api.notAfter},
                                                 {"X509_NAME_print_ex", api.printName},
                                                 {"ASN1_TIME_print", api.printTime},
                                                 {"BIO_s_mem", api.memoryMethod},
                                                 {"BIO_new", api.newBio},
                                                 {"BIO_ctrl", api.bioControl},
                                                 {"BIO_free", api.freeBio}});
  bool ok = ssl.ok() && crypto.ok();
};

}  // namespace

const OpenSslPeer* LoadOpenSslPeer() {
  static LoadedPeer loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

const OpenSslWatch* LoadOpenSslWatch() {
  static LoadedWatch loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

const OpenSslSession* LoadOpenSslSession() {
  static LoadedSession loaded;
  return loaded.ssl.ok() ? &loaded.api : nullptr;
}

}  // namespace net
