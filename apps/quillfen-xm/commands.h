#pragma once
#include <string>
#include <vector>

// Each command takes its arguments after the command word and returns the
// exit status: 0 done, 1 refused or unreadable, 2 usage.
int xm_info(const std::vector<std::string>& args);
int xm_render(const std::vector<std::string>& args);
int xm_play(const std::vector<std::string>& args);
