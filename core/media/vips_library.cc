#include "core/media/vips_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace mor {

namespace {

// The name of the library this header belongs to: libvips.so.<ABI version>.
std::string library_name() { return "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE); }

bool bind_calls(void* handle, VipsLibrary& lib) {
  bool complete = true;
#define MOR_VIPS_BIND(name)                                                  \
  lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));      \
  complete = complete && lib.name != nullptr;
  MOR_VIPS_CALLS(MOR_VIPS_BIND)
#undef MOR_VIPS_BIND
  return complete;
}

// Every loader is blocked but the buffer loaders of the five formats, so no
// other decoder (TIFF, SVG, PDF, ...) can ever be reached from here.
bool start(const VipsLibrary& lib) {
  if (lib.vips_version(3) - lib.vips_version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) return false;
  if (lib.vips_init("moraine") != 0) return false;
  lib.vips_cache_set_max(0);  // nothing kept between thumbnails
  // A damaged image is an answer (no thumbnail), not something to report.
  g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const char*, GLogLevelFlags, const char*, gpointer) {}, nullptr);
  lib.vips_operation_block_set("VipsForeignLoad", TRUE);
  for (const char* name : {"VipsForeignLoadPngBuffer", "VipsForeignLoadJpegBuffer", "VipsForeignLoadNsgifBuffer",
                           "VipsForeignLoadWebpBuffer", "VipsForeignLoadMagickBuffer"})
    lib.vips_operation_block_set(name, FALSE);
  return true;
}

const VipsLibrary* open_and_start() {
  const std::string name = library_name();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "[moraine] no thumbnails: cannot open %s: %s\n", name.c_str(), why ? why : "");
    return nullptr;
  }
  // The handle stays open for the life of the process.
  static VipsLibrary lib;
  if (!bind_calls(handle, lib) || !start(lib)) {
    std::fprintf(stderr, "[moraine] no thumbnails: %s is not the image library this program was built with\n",
                 name.c_str());
    return nullptr;
  }
  return &lib;
}

}  // namespace

const VipsLibrary* vips_library() {
  static const VipsLibrary* lib = open_and_start();
  return lib;
}

}  // namespace mor
