#pragma once
// libcurl, loaded when the first mail or report goes out rather than with the program: with the
// TLS, directory and Kerberos libraries it brings, a terminal that never sends one would hold about
// 6 MB for it. The calls are libcurl's own under th::curl; without the library easy_init() gives
// nullptr (which every caller already reads as "curl unavailable") and the rest do nothing.
#include <curl/curl.h>

namespace th::curl {

struct Library {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  curl_mime* (*mime_init)(CURL*);
  curl_mimepart* (*mime_addpart)(curl_mime*);
  CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
  CURLcode (*mime_type)(curl_mimepart*, const char*);
  CURLcode (*mime_encoder)(curl_mimepart*, const char*);
  CURLcode (*mime_filename)(curl_mimepart*, const char*);
  void (*mime_free)(curl_mime*);
};

// Loaded and globally initialised at the first call (thread-safe); nullptr when it cannot be.
const Library* library();

inline CURL* easy_init() { return library() ? library()->easy_init() : nullptr; }
template <typename T>
CURLcode easy_setopt(CURL* h, CURLoption option, T value) {
  return library() ? library()->easy_setopt(h, option, value) : CURLE_FAILED_INIT;
}
inline CURLcode easy_perform(CURL* h) { return library() ? library()->easy_perform(h) : CURLE_FAILED_INIT; }
template <typename T>
CURLcode easy_getinfo(CURL* h, CURLINFO info, T* out) {
  return library() ? library()->easy_getinfo(h, info, out) : CURLE_FAILED_INIT;
}
inline const char* easy_strerror(CURLcode rc) {
  return library() ? library()->easy_strerror(rc) : "libcurl could not be loaded";
}
inline void easy_cleanup(CURL* h) {
  if (library()) library()->easy_cleanup(h);
}
inline curl_slist* slist_append(curl_slist* list, const char* text) {
  return library() ? library()->slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
  if (library()) library()->slist_free_all(list);
}
inline curl_mime* mime_init(CURL* h) { return library() ? library()->mime_init(h) : nullptr; }
inline curl_mimepart* mime_addpart(curl_mime* m) { return library() ? library()->mime_addpart(m) : nullptr; }
inline CURLcode mime_data(curl_mimepart* p, const char* data, size_t size) {
  return library() ? library()->mime_data(p, data, size) : CURLE_FAILED_INIT;
}
inline CURLcode mime_type(curl_mimepart* p, const char* type) {
  return library() ? library()->mime_type(p, type) : CURLE_FAILED_INIT;
}
inline CURLcode mime_encoder(curl_mimepart* p, const char* encoding) {
  return library() ? library()->mime_encoder(p, encoding) : CURLE_FAILED_INIT;
}
inline CURLcode mime_filename(curl_mimepart* p, const char* name) {
  return library() ? library()->mime_filename(p, name) : CURLE_FAILED_INIT;
}
inline void mime_free(curl_mime* m) {
  if (library()) library()->mime_free(m);
}

}  // namespace th::curl
