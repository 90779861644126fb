#include "group/group_image.h"

#include <algorithm>

#include "files/errors.h"
#include "files/text.h"

namespace {

constexpr std::string_view zeroWord{"\0\0\0", 3};  // the three high bytes of a small length
constexpr std::string_view eightZeros{"\0\0\0\0\0\0\0\0", 8};

// One byte of the image; values that do not fit are an illegal call.
char byteOf(int value) {
    if (value < 0 || value > 255) raiseError(5);
    return static_cast<char>(value);
}

void putWord(std::string& image, std::size_t at, int value) {
    image[at] = static_cast<char>((value >> 8) & 0xFF);
    image[at + 1] = static_cast<char>(value & 0xFF);
}

// The wave's payload: length 20, the name field, wave number + 1 (the
// Velkara numbering counts from 1), eight zero bytes.
void appendWave(std::string& image, const std::string& nameField, int wave) {
    char number = byteOf(wave + 1);
    image += zeroWord;
    image += '\x14';
    image += nameField;
    image += zeroWord;
    image += number;
    image += eightZeros;
}

}  // namespace

std::string waveNameField(const WaveNameTable& waves, int wave) {
    std::string field;
    if (wave >= 0 && wave < static_cast<int>(waves.names.size())) {
        field = trimTrailingBlanks(waves.names[wave]);
    }
    field.resize(8, '\0');
    return field;
}

std::string composeGroupImage(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves,
                              const std::function<void(std::string_view)>& showNameField) {
    std::string image = header.substr(0, templateHeaderLength);
    image.resize(templateHeaderLength, '\0');

    auto addNameField = [&](int wave) {
        std::string field = waveNameField(waves, wave);
        if (showNameField) showNameField(field);
        return field;
    };

    // Split 1 is always written. A voice without splits has nothing in row 1
    // of its own, so it gets the row a run starts with rather than whatever
    // an earlier voice left there.
    const VoiceSplit first = splits.splitCount > 0 ? splits.rows[1] : VoiceSplit{};
    appendWave(image, addNameField(first.wave), first.wave);

    int last = std::min(splits.listedWaveCount, static_cast<int>(splits.rows.size()) - 1);
    for (int e = 2; e <= last; ++e) {
        const VoiceSplit& row = splits.rows[e];
        image += "Splt";
        image += zeroWord;
        image += "&Parm";  // "&" is 38, the low byte of the block length
        image += zeroWord;
        image += '\x02';
        image += byteOf(row.key);
        image += '\0';
        image += "Wave";
        appendWave(image, addNameField(row.wave), row.wave);
    }

    int length = static_cast<int>(image.size());
    putWord(image, 6, length - 8);    // the whole form after its 8-byte head
    putWord(image, 42, length - 44);  // the group chunk after its head
    image.replace(52, 4, std::string_view{"\0\x60\0\x7F", 4});
    return image;
}
