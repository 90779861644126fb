#include "group/group_image.h"

#include <algorithm>

#include "files/errors.h"
#include "files/text.h"
#include "tx16w/listed_waves.h"

namespace {

constexpr std::string_view zeroWord{"\0\0\0", 3};  // the three high bytes of a small length
constexpr std::string_view eightZeros{"\0\0\0\0\0\0\0\0", 8};

// One byte of the image; values that do not fit are an illegal call.
char byteOf(int value) {
    if (value < 0 || value > 255) raiseError(ErrorNumber::IllegalFunctionCall);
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
    std::string field = trimTrailingBlanks(waveName(waves, wave));
    field.resize(8, '\0');
    return field;
}

std::vector<VoiceSplit> writtenSplits(const VoiceSplits& splits, const WaveNameTable& waves) {
    if (splits.splitCount == 0) return {VoiceSplit{}};
    int last = std::max(listedWaveCount(splits, waves), 1);
    return {splits.rows.begin() + 1, splits.rows.begin() + 1 + last};
}

std::string composeGroupImage(const std::string& header, const VoiceSplits& splits, const WaveNameTable& waves) {
    std::string image = header.substr(0, templateHeaderLength);
    image.resize(templateHeaderLength, '\0');

    const std::vector<VoiceSplit> written = writtenSplits(splits, waves);
    appendWave(image, waveNameField(waves, written[0].wave), written[0].wave);
    for (std::size_t e = 1; e < written.size(); ++e) {
        const VoiceSplit& row = written[e];
        image += "Splt";
        image += zeroWord;
        image += "&Parm";  // "&" is 38, the low byte of the block length
        image += zeroWord;
        image += '\x02';
        image += byteOf(row.key);
        image += '\0';
        image += "Wave";
        appendWave(image, waveNameField(waves, row.wave), row.wave);
    }

    int length = static_cast<int>(image.size());
    putWord(image, 6, length - 8);    // the whole form after its 8-byte head
    putWord(image, 42, length - 44);  // the group chunk after its head
    image.replace(52, 4, std::string_view{"\0\x60\0\x7F", 4});
    return image;
}
