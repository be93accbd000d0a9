// Builders of test records in NCBI's layout.
#include "Records.h"

TBuiltRecord LongRecord(int lines) {
    std::string record = "ORIGIN      \n";
    std::string residues;
    const std::string_view alphabet = "acgt";
    for (int line = 0; line < lines; ++line) {
        const std::string number = std::to_string(line * 60 + 1);
        record += std::string(9 - number.size(), ' ') + number;
        for (int block = 0; block < 6; ++block) {
            std::string letters;
            for (int index = 0; index < 10; ++index) {
                letters += alphabet[static_cast<std::size_t>(line + block + index) % 4];
            }
            record += " " + letters;
            residues += letters;
        }
        record += "\n";
    }
    return {record + "//\n", residues};
}

std::string WithCrLf(std::string_view record) {
    std::string converted;
    for (const char c : record) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

std::vector<std::string> SplitRecords(const std::string& text) {
    std::vector<std::string> records;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\n//\n", begin)) != std::string::npos;) {
        records.push_back(text.substr(begin, end + 4 - begin));
        begin = end + 4;
    }
    return records;
}

TExtractionRequest MakeRequest(TExtractionMethod method, std::string source, std::string target) {
    TExtractionRequest request;
    request.Method = method;
    request.SourcePath = std::move(source);
    request.TargetPath = std::move(target);
    return request;
}
