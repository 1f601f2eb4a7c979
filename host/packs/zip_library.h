// libzip as the archive drives use it, loaded when the first archive is
// unpacked: linked, it brings libcrypto and libbz2 into every start, about
// two milliseconds, for the few runs that are given a ZIP.
//
// The files that call libzip include zip_calls.h after their other
// includes; it points every libzip function they call at the loaded library.
#pragma once

#include <zip.h>

#include <string>

namespace host {

#define PEMBRIX_ZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_compression_method_supported) \
    X(zip_error_fini) \
    X(zip_error_init_with_code) \
    X(zip_error_strerror) \
    X(zip_fclose) \
    X(zip_file_strerror) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_num_entries) \
    X(zip_open) \
    X(zip_stat_index) \
    X(zip_stat_init) \
    X(zip_strerror)

struct ZipLibrary {
#define PEMBRIX_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    PEMBRIX_ZIP_FUNCTIONS(PEMBRIX_ZIP_POINTER)
#undef PEMBRIX_ZIP_POINTER
};

// Loads libzip once; false with a message when it or one of its functions
// is missing (then no archive can be unpacked).
bool LoadZip(std::string& error);
// The loaded functions; only after LoadZip returned true.
const ZipLibrary& Zip();

}  // namespace host
