// Locating a file: the current directory, then the directories of the KVT environment
// variable or, when KVT is not set, those of PATH.
//
// Directory lists are separated by ":" as PATH is on this host, and paths use "/". The result
// is the directory alone, without a trailing "/", written into the caller's buffer.
#pragma once

#include <cstddef>

// 1 and the directory in result when name was found, else 0.
[[nodiscard]] int findfile(const char* name, char* result, size_t resultSize);

// 1 and the directory in result when name was found in one of the list's directories, else 0.
// An empty list element names the root directory; a directory is tried only when the whole
// path fits the result buffer.
[[nodiscard]] int SearchDirList(const char* name, char* result, size_t resultSize,
                                const char* dirList);
