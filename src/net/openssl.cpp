/*
 * Looks up OpenSSL's functions by name, through the libcurl already loaded, and hands them out as
 * three separate tables of function pointers. Each table is filled while its holder is
 * constructed, as a function-local static on the first call of its Load function. The outcome
 * lasts for the process, a failure included, so libcurl has to be loaded before the first call.
 */
#include "net/openssl.h"

#include "net/curl_api.h"
#include "os/shared_library.h"

namespace net {

namespace {

// OpenSSL's functions are found on first use through libcurl, whose
// dependencies are the very libraries it uses (it has loaded them by then):
// that spares opening them again. Nothing is ever unloaded.
bool FoundThroughCurl(std::initializer_list<os::Symbol> functions) {
  const os::SharedLibrary* curl = LoadedCurlLibrary();
  // Find returns an error when it fails, so the negation means that the lookup succeeded.
  return curl != nullptr && !curl->Find(functions);
}

// In this holder and the two below, `api` must stay declared before `ok`. Members are initialized
// in that order: the other way round, `api{}` would clear the pointers just found.
struct LoadedWatch {
  OpenSslWatch api{};
  bool ok = FoundThroughCurl({{"SSL_CTX_set_info_callback", api.set_info_callback},
                              {"SSL_get_SSL_CTX", api.context_of},
                              {"SSL_CTX_set_ex_data", api.set_ex_data},
                              {"SSL_CTX_get_ex_data", api.get_ex_data},
                              {"CRYPTO_get_ex_new_index", api.new_index}});
};

struct LoadedSession {
  OpenSslSession api{};
  bool ok = FoundThroughCurl({{"SSL_get_version", api.version},
                              {"SSL_get_current_cipher", api.current_cipher},
                              {"SSL_CIPHER_get_name", api.cipher_name},
                              {"SSL_get0_alpn_selected", api.alpn_selected}});
};

// The BIO functions give the printing functions a memory buffer to write to. Reading that buffer
// goes through BIO_ctrl, since OpenSSL's shorthands for it are macros and cannot be looked up by
// name.
struct LoadedPeer {
  OpenSslPeer api{};
  bool ok = FoundThroughCurl({{"SSL_CTX_set_verify", api.set_verify},
                              {"SSL_CTX_get_verify_mode", api.verify_mode},
                              {"SSL_CTX_get_verify_callback", api.verify_callback},
                              {"SSL_get_ex_data_X509_STORE_CTX_idx", api.store_ssl_index},
                              {"X509_STORE_CTX_get_ex_data", api.store_ex_data},
                              {"X509_STORE_CTX_get0_cert", api.store_certificate},
                              {"X509_get_subject_name", api.subject_name},
                              {"X509_get_issuer_name", api.issuer_name},
                              {"X509_get0_notAfter", api.not_after},
                              {"X509_NAME_print_ex", api.print_name},
                              {"ASN1_TIME_print", api.print_time},
                              {"BIO_s_mem", api.memory_method},
                              {"BIO_new", api.new_bio},
                              {"BIO_ctrl", api.bio_control},
                              {"BIO_free", api.free_bio}});
};

}  // namespace

const OpenSslPeer* LoadOpenSslPeer() {
  // Initialization of a local static runs once even when threads race to it, and later calls only
  // read the result.
  static LoadedPeer loaded;
  // A table may be partly filled when a name is missing; nullptr keeps callers from ever seeing
  // it.
  return loaded.ok ? &loaded.api : nullptr;
}

const OpenSslWatch* LoadOpenSslWatch() {
  static LoadedWatch loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

const OpenSslSession* LoadOpenSslSession() {
  static LoadedSession loaded;
  return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace net
