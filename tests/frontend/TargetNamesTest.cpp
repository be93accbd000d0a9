// The target name proposed beside a source, and the test for the chain file's extension.
#include <string>

#include <gtest/gtest.h>

#include "TargetNames.h"

namespace {

struct TNameCase {
    const char* Name;
    const char* Source;
    const char* Target;
};

const TNameCase kDerivedNames[] = {
    {"extension_replaced", "/data/P01.html", "/data/P01.ptn"},
    {"Windows_style_name", "C:\\Daten\\P01.html", "C:\\Daten\\P01.ptn"},
    {"last_extension_only", "archive.tar.gz", "archive.tar.ptn"},
    {"trailing_dot", "/data/name.", "/data/name.ptn"},
    {"already_a_chain_file", "/data/x.ptn", "/data/x.ptn"},
    {"no_extension", "readme", "readme.ptn"},
    {"dot_only_in_the_folder", "/data/a.b/readme", "/data/a.b/readme.ptn"},
    {"relative_with_dotted_folder", "in.d/P01.HTM", "in.d/P01.ptn"},
    {"only_dot_is_the_first", "/data/.hidden", "/data/.hidden.ptn"},
    {"hidden_with_extension", "/data/.hidden.txt", "/data/.hidden.ptn"},
    {"non_ASCII_name", "/daten/Übung.txt", "/daten/Übung.ptn"},
};

class DeriveTargetName : public testing::TestWithParam<TNameCase> {};

TEST_P(DeriveTargetName, ReplacesTheFileNamesExtension) {
    EXPECT_EQ(::DeriveTargetName(GetParam().Source), GetParam().Target);
}

INSTANTIATE_TEST_SUITE_P(Names, DeriveTargetName, testing::ValuesIn(kDerivedNames),
                         [](const auto& row) { return std::string(row.param.Name); });

struct TExtensionCase {
    const char* Name;
    const char* Path;
    bool HasIt;
};

const TExtensionCase kExtensions[] = {
    {"exact", "/x/out.ptn", true},
    {"upper_case", "/x/out.PTN", false},
    {"mixed_case", "/x/out.Ptn", false},
    {"no_dot", "/x/outptn", false},
    {"only_the_extension", ".ptn", true},
    {"shorter_than_four", "ptn", false},
    {"empty", "", false},
    {"not_at_the_end", "/x/out.ptn.bak", false},
};

class HasChainExtension : public testing::TestWithParam<TExtensionCase> {};

TEST_P(HasChainExtension, ComparesTheLastFourBytesExactly) {
    EXPECT_EQ(::HasChainExtension(GetParam().Path), GetParam().HasIt);
}

INSTANTIATE_TEST_SUITE_P(Names, HasChainExtension, testing::ValuesIn(kExtensions),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
