#include "MadeTexts.h"

#include <random>

std::string RecordLikeText(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    const char* const bases = "acgt";
    while (text.size() < size) {
        text += "     " + std::to_string(text.size() % 100000) + " ";
        for (int group = 0; group < 6; ++group) {
            for (int base = 0; base < 10; ++base) text += bases[random() % 4];
            text += ' ';
        }
        text += '\n';
        if (random() % 7 == 0 && text.size() > 20000) {
            text += text.substr(text.size() - 20000 + random() % 1000, 300);
        }
    }
    text.resize(size);
    return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}
