// Placeholder until the group file lands; removed by that work.
#include "group/group_file.h"

std::string chooseTemplate() { return std::string(240, '\0'); }
std::string buildGroupImage(const std::string& header) { return header; }
std::string groupFileName(std::string_view voiceName) { return std::string(voiceName) + ".o01"; }
void writeGroupFile(std::string_view, const std::string&) {}
void convertVoice(int) {}
