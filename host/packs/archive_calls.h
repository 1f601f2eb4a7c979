// Every libarchive function the pack reader calls, through the library
// loaded by LoadArchive (archive_library.h). Included last, after
// libarchive's own headers, in the files that call libarchive.
#pragma once

#include "host/packs/archive_library.h"

// Each name becomes a member of the table that Archive returns, so a call written the usual way
// goes through a loaded pointer; before LoadArchive has succeeded that pointer is null. The name
// inside its own expansion is not expanded again, which is why it can be repeated there. A name
// used here needs its entry in PEMBRIX_ARCHIVE_FUNCTIONS, or the member does not exist and the
// call does not compile.
#define archive_entry_filetype (::host::Archive().archive_entry_filetype)
#define archive_entry_hardlink (::host::Archive().archive_entry_hardlink)
#define archive_entry_is_encrypted (::host::Archive().archive_entry_is_encrypted)
#define archive_entry_mtime (::host::Archive().archive_entry_mtime)
#define archive_entry_pathname (::host::Archive().archive_entry_pathname)
#define archive_entry_pathname_utf8 (::host::Archive().archive_entry_pathname_utf8)
// Macros match whole names, so this one leaves archive_entry_size_is_set alone.
#define archive_entry_size (::host::Archive().archive_entry_size)
#define archive_entry_size_is_set (::host::Archive().archive_entry_size_is_set)
#define archive_entry_symlink (::host::Archive().archive_entry_symlink)
// The text belongs to the archive handle, so it has to be copied before archive_read_free.
#define archive_error_string (::host::Archive().archive_error_string)
#define archive_filter_bytes (::host::Archive().archive_filter_bytes)
#define archive_format (::host::Archive().archive_format)
#define archive_read_data (::host::Archive().archive_read_data)
#define archive_read_free (::host::Archive().archive_read_free)
#define archive_read_has_encrypted_entries (::host::Archive().archive_read_has_encrypted_entries)
#define archive_read_header_position (::host::Archive().archive_read_header_position)
#define archive_read_new (::host::Archive().archive_read_new)
#define archive_read_next_header (::host::Archive().archive_read_next_header)
// Opens with the callbacks and formats registered on the handle beforehand, so the set and support
// calls below come first in use.
#define archive_read_open1 (::host::Archive().archive_read_open1)
#define archive_read_set_callback_data (::host::Archive().archive_read_set_callback_data)
#define archive_read_set_read_callback (::host::Archive().archive_read_set_read_callback)
#define archive_read_set_seek_callback (::host::Archive().archive_read_set_seek_callback)
#define archive_read_set_skip_callback (::host::Archive().archive_read_set_skip_callback)
#define archive_read_support_format_7zip (::host::Archive().archive_read_support_format_7zip)
#define archive_read_support_format_iso9660 (::host::Archive().archive_read_support_format_iso9660)
#define archive_read_support_format_lha (::host::Archive().archive_read_support_format_lha)
#define archive_read_support_format_rar (::host::Archive().archive_read_support_format_rar)
#define archive_read_support_format_rar5 (::host::Archive().archive_read_support_format_rar5)
// The seekable reader finds members through the directory at the ZIP's end; the streamable one
// goes by the headers in front of each member.
#define archive_read_support_format_zip_seekable (::host::Archive().archive_read_support_format_zip_seekable)
#define archive_read_support_format_zip_streamable (::host::Archive().archive_read_support_format_zip_streamable)
