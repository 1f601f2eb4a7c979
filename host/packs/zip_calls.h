// Every libzip function the archive drives call, through the library loaded
// by LoadZip (zip_library.h). Included last, after libzip's own header, in
// the files that call libzip.
#pragma once

#include "host/packs/zip_library.h"

#define zip_close (::host::Zip().zip_close)
#define zip_compression_method_supported (::host::Zip().zip_compression_method_supported)
#define zip_error_fini (::host::Zip().zip_error_fini)
#define zip_error_init_with_code (::host::Zip().zip_error_init_with_code)
#define zip_error_strerror (::host::Zip().zip_error_strerror)
#define zip_fclose (::host::Zip().zip_fclose)
#define zip_file_strerror (::host::Zip().zip_file_strerror)
#define zip_fopen_index (::host::Zip().zip_fopen_index)
#define zip_fread (::host::Zip().zip_fread)
#define zip_get_num_entries (::host::Zip().zip_get_num_entries)
#define zip_open (::host::Zip().zip_open)
#define zip_stat_index (::host::Zip().zip_stat_index)
#define zip_stat_init (::host::Zip().zip_stat_init)
#define zip_strerror (::host::Zip().zip_strerror)
