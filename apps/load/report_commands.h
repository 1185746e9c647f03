// `brelvane-load merge` and `brelvane-load html`: reports read, added, and written as JSON or as
// the self-contained page.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace loadcmd {

int MergeCommand(const std::vector<std::string> &inputs, const std::optional<std::string> &output);
int HtmlCommand(const std::string &input);

// Writes text to path, or to stdout when path is empty; false (with a message) when it cannot.
bool WriteOutput(const std::string &text, const std::string &path);

} // namespace loadcmd
