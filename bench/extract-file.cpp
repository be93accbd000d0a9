// Runs one extraction from the command line, for benchmarks and comparisons with other tools.
#include <cstdio>
#include <exception>
#include <string_view>

#include "ProcessStart.h"
#include "run/ExtractionRun.h"

int main(int argc, char** argv) {
    InitializeProcess();
    const bool validCount = argc == 4 || argc == 7;
    const std::string_view method = validCount ? argv[3] : "";
    if (!validCount || (method != "ncbi" && method != "intelligent")) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET ncbi|intelligent [INDENT BLOCK SEP]\n",
                     argv[0]);
        return 2;
    }
    TExtractionRequest request;
    request.Method = method == "ncbi" ? emNcbiOptimized : emIntelligent;
    request.SourcePath = argv[1];
    request.TargetPath = argv[2];
    if (argc == 7) request.Parameters = {argv[4], argv[5], argv[6]};
    try {
        RunExtraction(request);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
