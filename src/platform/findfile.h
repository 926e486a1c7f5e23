// Locating the system's files (KVT.RLB, TESSEL.INI), in the one order every part of the
// programs uses: the current directory, the running program's directory, the directories of
// the KVT environment variable, then those of PATH.
//
// Directory lists are separated by ":" as PATH is on this host, and paths use "/".
#pragma once

#include <cstddef>

#include <string>
#include <string_view>

// The path under which a file of that name is found: "./name" in the current directory, then
// the directory of programPath (the running program), then each directory of KVT, then each
// of PATH; empty entries of a list are passed over. Empty when the file is nowhere.
[[nodiscard]] std::string FindFilePath(std::string_view name, std::string_view programPath);
// The same, the running program's path asked of programPath only when the current directory
// does not hold the file.
[[nodiscard]] std::string FindFilePath(std::string_view name, std::string (*programPath)());
// The first "entry/name" that exists over the ":"-separated entries of the environment
// variable (empty entries are passed over; an entry ending in "/" still gets one more); empty
// when none does or the variable is not set.
[[nodiscard]] std::string SearchEnvList(std::string_view variable, std::string_view name);

// 1 and the directory of FindFilePath's result (the running program's path from the host) in
// result, without a trailing "/", when name was found; else 0, also when the directory does
// not fit the result buffer.
[[nodiscard]] int findfile(const char* name, char* result, size_t resultSize);

// 1 and the directory in result when name was found in one of the list's directories, else 0.
// An empty list element names the root directory; a directory is tried only when the whole
// path fits the result buffer.
[[nodiscard]] int SearchDirList(const char* name, char* result, size_t resultSize,
                                const char* dirList);
