// The errors of a run: their messages, and system errors mapped onto I/O codes.
#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Errors.h"

namespace {

TEST(Errors, InOutMessagesFollowFromTheCode) {
    const struct {
        int Code;
        const char* Message;
    } cases[] = {{2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
                 {5, "File access denied"}, {32, "I/O error 32"},    {112, "I/O error 112"},
                 {1117, "I/O error 1117"}};
    for (const auto& row : cases) {
        const EInOutError error(row.Code, frUnknown, 0);
        EXPECT_EQ(error.Code(), row.Code);
        EXPECT_STREQ(error.what(), row.Message);
    }
}

TEST(Errors, MethodErrorsCarryTheirMessages) {
    EXPECT_STREQ(EConvertError("abc").what(), "'abc' is not a valid integer value");
    EXPECT_STREQ(EConvertError("").what(), "'' is not a valid integer value");
    // The text back as given, quotes and all, for the command line's own wording.
    for (const char* text : {"abc", "", "'x'", "is not a valid integer value"}) {
        EXPECT_EQ(EConvertError(text).Text(), text);
    }
    EXPECT_STREQ(EDivByZero().what(), "Division by zero");
    EXPECT_STREQ(ESequenceSectionError(ESequenceSectionError::sfNoStartMarker).what(),
                 "In der Quelldatei wurde kein Sequenzabschnitt gefunden");
    EXPECT_STREQ(ESequenceSectionError(ESequenceSectionError::sfLooseStartMarker).what(),
                 "In der Quelldatei wurde kein Sequenzabschnitt gefunden. Ihre ORIGIN-Zeile weicht "
                 "vom NCBI-Format ab; das \"intelligente\" Extraktionsverfahren liest sie");
    EXPECT_STREQ(EDecompressionError().what(), "Die komprimierte Quelldatei ist beschädigt");
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
    EXPECT_STREQ(ESequenceSectionError(ESequenceSectionError::sfNoEndMarker).what(),
                 "Die Quelldatei endet vor dem Ende des Sequenzabschnitts");
}

TEST(Errors, MapsErrnoValues) {
    const struct {
        int Errno;
        int Code;
    } cases[] = {{ENOTDIR, 3}, {EMFILE, 4},         {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},
                 {EROFS, 5},   {EISDIR, 5},         {ETXTBSY, 32}, {ENOSPC, 112}, {EDQUOT, 112},
                 {EIO, 1117},  {ENAMETOOLONG, 206}, {ELOOP, 1921}, {EFBIG, 223},  {ENOMEM, 8},
                 {EINVAL, 87}, {EBUSY, 170},        {EEXIST, 80},  {EPIPE, 109},  {EXDEV, 31}};
    for (const auto& row : cases) {
        EXPECT_EQ(MapSystemError(row.Errno, "any"), row.Code) << "errno " << row.Errno;
    }
}

// ENOENT alone cannot tell a missing file from a missing folder: the folder is looked at.
TEST(Errors, MapsMissingFileAndMissingFolderApart) {
    const std::filesystem::path folder = testing::TempDir();
    const std::string existing = folder.string();
    const struct {
        std::string Path;
        int Code;
    } cases[] = {
        {existing + "/missing.gb", 2},      {existing + "/missing-folder/missing.gb", 3},
        {existing + "/missing-folder/", 3}, {"missing-in-current-folder.gb", 2},
        {"/missing-at-root.gb", 2},         {"", 3},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(MapSystemError(ENOENT, row.Path), row.Code) << "path '" << row.Path << "'";
    }
}

}  // namespace

// The errno behind a system error travels with it beside its code and its file's role, for the
// programs that report errno values (the Python module's OSError).
TEST(Errors, SystemErrorsKeepTheirErrnoAndRole) {
    try {
        ThrowSystemError(ENOSPC, frTarget);
        FAIL() << "nothing thrown";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Code(), kDiskFull);
        EXPECT_EQ(error.ErrorNumber(), ENOSPC);
        EXPECT_EQ(error.Role(), frTarget);
    }
}
