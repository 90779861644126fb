// The template dialogue of a conversion.
#pragma once

#include <string>
#include <string_view>

struct Files;

// The template the dialogue takes when the answer is empty.
inline constexpr std::string_view defaultTemplateName = "demo.o01";

// The first 240 bytes of the file `name` (a missing file is created empty,
// and what is missing of the 240 bytes reads as zero bytes). `foundAt`, when
// given, is set to where the file system found it.
std::string readTemplateHeader(Files& files, std::string_view name, std::string* foundAt = nullptr);

// Whether a template header holds the signature "VLKVV".
bool hasTemplateSignature(const std::string& header);

// The template the dialogue settled on.
struct ChosenTemplate {
    std::string header;  // its first 240 bytes
    std::string name;    // the name they were read from: as typed, or the default
    std::string path;    // where the file system found that file
};

// Lists "*.o??", asks for a file until one whose first 240 bytes hold
// "VLKVV"; returns those 240 bytes and the file's name.
ChosenTemplate chooseTemplate(Files& files);
