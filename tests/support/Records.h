// Small records built for the tests, with the residues they hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/ExtractionRun.h"

// A record whose sequence section is one full NCBI line and one short line, and its residues.
inline constexpr std::string_view kSmallRecord =
    "LOCUS       SMALL\n"
    "ORIGIN      \n"
    "        1 gatcctccat atacaacggt atctccacct caggtttaga tctcaacaac ggaaccattg\n"
    "       61 ccgacatgag\n"
    "//\n";
inline constexpr std::string_view kSmallResidues =
    "gatcctccatatacaacggtatctccacctcaggtttagatctcaacaacggaaccattgccgacatgag";

// A second record, for batches and files of more than one; its residues are "ttttt".
inline constexpr std::string_view kOtherRecord =
    "LOCUS       OTHER\n"
    "ORIGIN      \n"
    "        1 ttttt\n"
    "//\n";

struct TBuiltRecord {
    std::string Record;
    std::string Residues;
};

// A record of `lines` full NCBI lines of sixty residues each.
TBuiltRecord LongRecord(int lines);

// The record with every LF turned into CR LF.
std::string WithCrLf(std::string_view record);

// The texts of the records of a file: each from the line after the last "//" to its own "//".
std::vector<std::string> SplitRecords(const std::string& text);

TExtractionRequest MakeRequest(TExtractionMethod method, std::string source, std::string target);
