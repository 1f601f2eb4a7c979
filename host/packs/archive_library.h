// libarchive as the pack reader uses it, loaded when the first pack that
// needs it is read: linked, it brings a dozen compression and crypto
// libraries into every start, for the few runs that open an LHA, RAR, 7z,
// ISO or tar pack or a ZIP member packed with something other than Deflate.
//
// The files that call libarchive include archive_calls.h after their other
// includes; it points every libarchive function they call at the loaded
// library.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace host {

#define PEMBRIX_ARCHIVE_FUNCTIONS(X) \
    X(archive_entry_filetype) \
    X(archive_entry_hardlink) \
    X(archive_entry_is_encrypted) \
    X(archive_entry_mtime) \
    X(archive_entry_pathname) \
    X(archive_entry_pathname_utf8) \
    X(archive_entry_size) \
    X(archive_entry_size_is_set) \
    X(archive_entry_sparse_count) \
    X(archive_entry_symlink) \
    X(archive_error_string) \
    X(archive_filter_bytes) \
    X(archive_filter_count) \
    X(archive_format) \
    X(archive_read_data) \
    X(archive_read_data_block) \
    X(archive_read_free) \
    X(archive_read_has_encrypted_entries) \
    X(archive_read_header_position) \
    X(archive_read_new) \
    X(archive_read_next_header) \
    X(archive_read_open1) \
    X(archive_read_set_callback_data) \
    X(archive_read_set_read_callback) \
    X(archive_read_set_seek_callback) \
    X(archive_read_set_skip_callback) \
    X(archive_read_support_filter_bzip2) \
    X(archive_read_support_filter_lzip) \
    X(archive_read_support_filter_xz) \
    X(archive_read_support_filter_zstd) \
    X(archive_read_support_format_7zip) \
    X(archive_read_support_format_iso9660) \
    X(archive_read_support_format_lha) \
    X(archive_read_support_format_rar) \
    X(archive_read_support_format_rar5) \
    X(archive_read_support_format_raw) \
    X(archive_read_support_format_tar) \
    X(archive_read_support_format_zip_seekable) \
    X(archive_read_support_format_zip_streamable)

struct ArchiveLibrary {
#define PEMBRIX_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    PEMBRIX_ARCHIVE_FUNCTIONS(PEMBRIX_ARCHIVE_POINTER)
#undef PEMBRIX_ARCHIVE_POINTER
};

// Loads libarchive once; false with a message when it or one of its
// functions is missing.
bool LoadArchive(std::string& error);
// The loaded functions; only after LoadArchive returned true.
const ArchiveLibrary& Archive();

}  // namespace host
