// Host facts the kit's machine services do not offer yet: the running program's path and
// environment values at their full length.
#pragma once

#include <string>
#include <string_view>

// The host's path of the running program; empty when unknown.
std::string HostProgramPath();
// The value of the environment variable of exactly that name; false when it is not set.
bool HostEnvValue(std::string_view name, std::string* value);
