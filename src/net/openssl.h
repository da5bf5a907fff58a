// OpenSSL, the TLS library libcurl is built on, reached at run time once
// libcurl has loaded it. Its handles are opaque pointers here (SSL, SSL_CTX,
// SSL_CIPHER), so no build needs OpenSSL's headers, and none links it. Each
// group of entry points is looked up on its first use, so a program pays only
// for those it uses.
#pragma once

namespace net {

// What watching a connection's TLS alerts takes (net/tls_close.h).
struct OpenSslWatch {
  void (*setInfoCallback)(void* context, void (*callback)(const void* ssl, int where, int value));
  void* (*contextOf)(const void* ssl);
  int (*setExData)(void* context, int index, void* data);
  void* (*getExData)(const void* context, int index);
  int (*newIndex)(int classIndex, long argl, void* argp, void* newFn, void* dupFn, void* freeFn);
};

// What describing a connection's TLS session takes (a trace).
struct OpenSslSession {
  const char* (*version)(const void* ssl);
  const void* (*currentCipher)(const void* ssl);
  const char* (*cipherName)(const void* cipher);
  void (*alpnSelected)(const void* ssl, const unsigned char** data, unsigned* length);
};

// What seeing the certificate a server presents takes, as it is verified
// (net/tls_peer.h); X509, X509_NAME, X509_STORE_CTX, ASN1_TIME and BIO are
// opaque here too.
struct OpenSslPeer {
  void (*setVerify)(void* context, int mode, int (*callback)(int preverified, void* store));
  int (*verifyMode)(const void* context);
  int (*(*verifyCallback)(const void* context))(int preverified, void* store);
  int (*storeSslIndex)();
  void* (*storeExData)(const void* store, int index);
  void* (*storeCertificate)(const void* store);
  void* (*subjectName)(const void* certificate);
  void* (*issuerName)(const void* certificate);
  const void* (*notAfter)(const void* certificate);
  int (*printName)(void* bio, const void* name, int indent, unsigned long flags);
  int (*printTime)(void* bio, const void* time);
  const void* (*memoryMethod)();
  void* (*newBio)(const void* method);
  long (*bioControl)(void* bio, int command, long larg, void* parg);
  int (*freeBio)(void* bio);
};

// The watch's entry points, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslWatch* LoadOpenSslWatch();

// The certificate queries, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslPeer* LoadOpenSslPeer();

// The session queries, looked up once; nullptr when OpenSSL or one of them is missing.
const OpenSslSession* LoadOpenSslSession();

}  // namespace net
