// OpenSSL, the TLS library libcurl is built on, reached at run time once
// libcurl has loaded it. Its handles are opaque pointers here (SSL, SSL_CTX,
// SSL_CIPHER), so no build needs OpenSSL's headers, and none links it. Each
// group of entry points is looked up on its first use, so a program pays only
// for those it uses.
#pragma once

namespace net {

// What watching a connection's TLS alerts takes (net/tls_close.h).
struct OpenSslWatch {
  void (*set_info_callback)(void* context, void (*callback)(const void* ssl, int where, int value));
  void* (*context_of)(const void* ssl);
  int (*set_ex_data)(void* context, int index, void* data);
  void* (*get_ex_data)(const void* context, int index);
  int (*new_index)(int class_index, long argl, void* argp, void* new_fn, void* dup_fn, void* free_fn);
};

// What describing a connection's TLS session takes (a trace).
struct OpenSslSession {
  const char* (*version)(const void* ssl);
  const void* (*current_cipher)(const void* ssl);
  const char* (*cipher_name)(const void* cipher);
  void (*alpn_selected)(const void* ssl, const unsigned char** data, unsigned* length);
};

// What seeing the certificate a server presents takes, as it is verified
// (net/tls_peer.h); X509, X509_NAME, X509_STORE_CTX, ASN1_TIME and BIO are
// opaque here too.
struct OpenSslPeer {
  void (*set_verify)(void* context, int mode, int (*callback)(int preverified, void* store));
  int (*verify_mode)(const void* context);
  int (*(*verify_callback)(const void* context))(int preverified, void* store);
  int (*store_ssl_index)();
  void* (*store_ex_data)(const void* store, int index);
  void* (*store_certificate)(const void* store);
  void* (*subject_name)(const void* certificate);
  void* (*issuer_name)(const void* certificate);
  const void* (*not_after)(const void* certificate);
  int (*print_name)(void* bio, const void* name, int indent, unsigned long flags);
  int (*print_time)(void* bio, const void* time);
  const void* (*memory_method)();
  void* (*new_bio)(const void* method);
  long (*bio_control)(void* bio, int command, long larg, void* parg);
  int (*free_bio)(void* bio);
};

// The watch's entry points, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslWatch* LoadOpenSslWatch();

// The certificate queries, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslPeer* LoadOpenSslPeer();

// The session queries, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslSession* LoadOpenSslSession();

}  // namespace net
