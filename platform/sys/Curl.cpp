/*
 * Loads libcurl at run time with dlopen, binds every entry point the Library table needs, runs the
 * library's global initialisation, and hands out that table, or nullptr when loading, binding or
 * initialisation fails.
 */
#include "platform/sys/Curl.h"

#include <dlfcn.h>

#include <cstdio>

namespace th::curl {

namespace {

// Casts the looked-up symbol to the field's own pointer type; false when the library lacks the
// name, which makes load() give up.
template <typename F>
bool bind(void* so, const char* name, F& to) {
  to = reinterpret_cast<F>(dlsym(so, name));
  return to != nullptr;
}

const Library* load() {
  void* so = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!so) {
    std::fprintf(stderr, "libcurl could not be loaded: %s\n", dlerror());
    return nullptr;
  }
  // Static so the returned pointer stays valid for the program's life.
  static Library lib;
  CURLcode (*globalInit)(long) = nullptr;
  const bool all = bind(so, "curl_global_init", globalInit) && bind(so, "curl_easy_init", lib.easy_init) &&
                   bind(so, "curl_easy_setopt", lib.easy_setopt) && bind(so, "curl_easy_perform", lib.easy_perform) &&
                   bind(so, "curl_easy_getinfo", lib.easy_getinfo) &&
                   bind(so, "curl_easy_strerror", lib.easy_strerror) &&
                   bind(so, "curl_easy_cleanup", lib.easy_cleanup) && bind(so, "curl_slist_append", lib.slist_append) &&
                   bind(so, "curl_slist_free_all", lib.slist_free_all) && bind(so, "curl_mime_init", lib.mime_init) &&
                   bind(so, "curl_mime_addpart", lib.mime_addpart) && bind(so, "curl_mime_data", lib.mime_data) &&
                   bind(so, "curl_mime_type", lib.mime_type) && bind(so, "curl_mime_encoder", lib.mime_encoder) &&
                   bind(so, "curl_mime_filename", lib.mime_filename) && bind(so, "curl_mime_free", lib.mime_free);
  // The && chain stops at the first missing symbol, so globalInit is only called once every bind
  // succeeded.
  if (!all || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "libcurl could not be set up\n");
    return nullptr;  // left loaded: unloading a half-initialised libcurl is not safe
  }
  return &lib;
}

}  // namespace

const Library* library() {
  // A function-local static: load() runs once even with racing first callers, and a failure is
  // kept rather than retried.
  static const Library* const loaded = load();
  return loaded;
}

}  // namespace th::curl
