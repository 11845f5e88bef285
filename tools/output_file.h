#pragma once
// Files the tool writes appear whole or not at all.

#include <string>
#include <string_view>

// Writes data to path through a temporary file beside it, renamed over path when complete:
// on any failure path is left as it was (missing, or an earlier file) and no temporary file
// stays. False with the reason (strerror's text) in why.
bool write_whole_file(const std::string& path, std::string_view data, std::string& why);
