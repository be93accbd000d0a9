// README's message table and the two manual pages against the program: every message of a run
// in both languages, the window's in its manual page, and every usage error the command line
// enforces in ravelind-extract(1), each worded as the program words it.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "Language.h"
#include "ProgramRun.h"
#include "Translation.h"

namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream file(std::string(RAVELIND_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A manual page's text without scdoc's marks of emphasis and line breaks, and its lines joined
// where scdoc wraps nothing.
std::string PlainPage(const std::string& path) {
    std::string page = ReadSource(path);
    page = std::regex_replace(page, std::regex(R"(\+\+\n)"), "\n");
    return std::regex_replace(page, std::regex("[*_]"), "");
}

// Every error of the core that a run reports, one of each kind and of each I/O code named in the
// documents.
std::vector<std::exception_ptr> EveryCoreError() {
    std::vector<std::exception_ptr> errors;
    for (const int code : {kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied,
                           kSharingViolation, 109, kDiskFull, 206, 223}) {
        errors.push_back(std::make_exception_ptr(EInOutError(code, frSource, 0)));
    }
    for (const auto fault :
         {ESequenceSectionError::sfNoStartMarker, ESequenceSectionError::sfLooseStartMarker,
          ESequenceSectionError::sfNoEndMarker}) {
        errors.push_back(std::make_exception_ptr(ESequenceSectionError(fault)));
    }
    errors.push_back(std::make_exception_ptr(EConvertError("TEXT")));
    errors.push_back(std::make_exception_ptr(EDivByZero()));
    errors.push_back(std::make_exception_ptr(EDecompressionError()));
    errors.push_back(std::make_exception_ptr(EOutOfMemory()));
    return errors;
}

// The errors only the command line reports: the texts of its own, with the documents' names for
// the values.
std::vector<std::string> CommandLinesOwn() {
    return {Format(_("already written from %s in this batch; not replaced"), {"SOURCE"}),
            Format(::ngettext("%s ORIGIN line passed over (no start marker for -m %s; -m auto "
                              "reads it)",
                              "%s ORIGIN lines passed over (no start marker for -m %s; -m auto "
                              "reads them)",
                              2),
                   {"N", "METHOD"}),
            Format(::ngettext("%s record without a sequence section skipped",
                              "%s records without a sequence section skipped", 2),
                   {"N"}),
            Format(_("record %s has no end marker (\"//\") before the next record; its chain "
                     "ends there"),
                   {"ID"}),
            _("Out of memory after targets were written (they stay as written)"),
            _("No sequence section found in the source. Its sections begin with an SQ line or an "
              "ORIGIN line with text; -m auto reads them"),
            Format(_("record %s: its chain holds '>', ';' or a NUL byte, which FASTA cannot "
                     "carry; not written"),
                   {"ID"})};
}

class DocumentsTest : public testing::Test {
  protected:
    // The command line's texts in English (the C locale) or in German.
    static void Speak(bool german) {
        ::setenv("LOCPATH", RAVELIND_TEST_LOCALES, 1);
        ::setenv("RAVELIND_TEXTDOMAINDIR", RAVELIND_BUILD_LOCALEDIR, 1);
        ::setenv("LANGUAGE", german ? "de" : "", 1);
        ::setenv("LC_ALL", german ? "de_DE.UTF-8" : "C", 1);
        InitializeLanguage();
    }
    void TearDown() override {
        ::unsetenv("LANGUAGE");
        ::unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(DocumentsTest, EveryMessageInTheTableAndThePagesInBothLanguages) {
    const std::string readme = ReadSource("README.md");
    const std::string commandLinePage = PlainPage("cli/ravelind-extract.1.scd");
    const std::string windowPage = PlainPage("packaging/ravelind.1.scd");
    struct TMessage {
        std::string English;
        std::string German;
        bool Window;
        std::string WindowGerman;  // where the window's words differ from the command line's
    };
    std::vector<TMessage> messages;
    for (const std::exception_ptr& error : EveryCoreError()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            Speak(false);
            const std::string english = ErrorMessage(caught);
            Speak(true);
            const std::string german = ErrorMessage(caught);
            // The German texts are the window's, as LanguageTest holds them to, but for the
            // column method's hint, which names the command line's options; the window does not
            // decompress and writes no pipe.
            const auto* inOut = dynamic_cast<const EInOutError*>(&caught);
            const bool window = dynamic_cast<const EDecompressionError*>(&caught) == nullptr &&
                                (inOut == nullptr || inOut->Code() != 109);
            messages.push_back({english, german, window, caught.what()});
        }
    }
    Speak(false);
    const std::vector<std::string> english = CommandLinesOwn();
    Speak(true);
    const std::vector<std::string> german = CommandLinesOwn();
    for (std::size_t index = 0; index < english.size(); ++index) {
        messages.push_back({english[index], german[index], false, {}});
    }
    for (const TMessage& message : messages) {
        SCOPED_TRACE(message.English);
        EXPECT_NE(readme.find("| " + message.German + " | " + message.English + " |"),
                  std::string::npos)
            << "README's table lacks the row";
        for (const std::string& text : {message.English, message.German}) {
            EXPECT_NE(commandLinePage.find(text + "\n"), std::string::npos)
                << "ravelind-extract(1) lacks " << text;
        }
        if (message.Window) {
            EXPECT_NE(windowPage.find(message.WindowGerman + "\n"), std::string::npos)
                << "ravelind(1) lacks " << message.WindowGerman;
        }
    }
}

// The usage errors: each as ravelind-extract(1) lists it (its placeholders standing for the
// values given), in both languages, and every one the command line throws among them.
TEST_F(DocumentsTest, EveryUsageErrorInTheCommandLinesPage) {
    const std::string page = PlainPage("cli/ravelind-extract.1.scd");
    struct TCase {
        std::vector<const char*> Arguments;
        const char* English;
        const char* German;
    };
    const TCase cases[] = {
        {{}, "no SOURCE given", "keine SOURCE angegeben"},
        {{"-", "a", "-"},
         "standard input (\"-\") given as SOURCE more than once",
         "Standardeingabe (\"-\") mehr als einmal als SOURCE angegeben"},
        {{"-o", "x", "-d", "d", "a"},
         "--output excludes --directory",
         "--output schließt --directory aus"},
        {{"-o", "x", "a", "b"},
         "--output takes a single SOURCE (--directory or --fasta take several)",
         "--output nimmt eine einzige SOURCE (--directory oder --fasta nehmen mehrere)"},
        {{"-a", "-o", "x", "a"},
         "--output with --all-records needs --fasta (each chain gets a file)",
         "--output mit --all-records braucht --fasta (jede Kette bekommt eine Datei)"},
        {{"-a", "-"},
         "standard input with --all-records needs --directory for its files (or --fasta)",
         "Standardeingabe mit --all-records braucht --directory für ihre Dateien (oder --fasta)"},
        {{"-w", "3", "a"}, "--width requires --fasta", "--width braucht --fasta"},
        {{"--id", "", "a"}, "--id: an ID cannot be empty", "--id: eine ID kann nicht leer sein"},
        {{"--gzip", "a"},
         "--gzip is for standard output; a named target is compressed when its name ends in "
         "\".gz\"",
         "--gzip gilt für die Standardausgabe; ein benanntes Ziel wird komprimiert, wenn sein "
         "Name auf „.gz“ endet"},
        {{"-i", "5", "a"},
         "OPTION needs -m column; the method is TEXT",
         "OPTION braucht -m column; das Verfahren ist TEXT"},
        {{"--proteins", "--cds", "a"},
         "--proteins, --cds, --features, --translate and --check-translations exclude each other",
         "--proteins, --cds, --features, --translate und --check-translations schließen einander "
         "aus"},
        {{"--fasta", "--proteins", "a"},
         "--fasta writes chains; the feature options write features instead",
         "--fasta schreibt Ketten; die Merkmal-Optionen schreiben stattdessen Merkmale"},
        {{"--check-translations", "-d", "d", "a"},
         "--check-translations writes no target",
         "--check-translations schreibt kein Ziel"},
        {{"--features", ",", "a"},
         "--features: no feature key given",
         "--features: kein Merkmalschlüssel angegeben"},
        {{"-f", "-w", "x", "a"},
         "--width: 'TEXT' is not a whole number of 0 or more",
         "--width: „TEXT“ ist keine ganze Zahl ab 0"},
        {{"-m", "x", "a"},
         "--method: TEXT not in {auto,column,filter}",
         "--method: TEXT ist nicht in {auto,column,filter}"},
        {{"-m", "column", "-i", "x", "a"},
         "--indentation: 'TEXT' is not a valid integer value",
         "--indentation: 'TEXT' is not a valid integer value"},
        {{"--ids", "-", "-"},
         "standard input (\"-\") given both as SOURCE and to --ids",
         "Standardeingabe („-“) sowohl als SOURCE als auch für --ids angegeben"},
        {{"--id", "A\nB", "a"},
         "--id: an ID cannot hold a line break",
         "--id: eine ID kann keinen Zeilenumbruch enthalten"},
        {{"-d", "", "a"},
         "--directory: the folder's name is empty",
         "--directory: der Name des Ordners ist leer"},
        {{"a", "-o"}, "OPTION: a value is missing", "OPTION: ein Wert fehlt"},
        {{"--quiet=x", "a"},
         "OPTION: 'TEXT' is not a value this option takes",
         "OPTION: „TEXT“ ist kein Wert, den diese Option nimmt"},
        {{"--colour", "a"},
         "The following argument was not expected: OPTION",
         "Dieses Argument war nicht erwartet: OPTION"},
    };
    std::vector<std::string> documented;
    for (const TCase& row : cases) {
        for (const bool german : {false, true}) {
            Speak(german);
            const std::string form = german ? row.German : row.English;
            SCOPED_TRACE(form);
            EXPECT_NE(page.find(form + "\n"), std::string::npos) << "not in ravelind-extract(1)";
            std::string message;
            try {
                ParseCommandLine(row.Arguments);
            } catch (const EUsageError& error) {
                message = error.what();
            }
            // The form with its placeholders for any value matches what the program says.
            std::string pattern =
                std::regex_replace(form, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
            pattern = std::regex_replace(pattern, std::regex("TEXT|OPTION"), ".+");
            EXPECT_TRUE(std::regex_match(message, std::regex(pattern))) << message;
        }
        documented.emplace_back(row.English);
    }
    // Every usage error the command line throws in words of its own is among them, and in
    // ravelind-extract(1) in both languages, a value filled in standing for its placeholder.
    const std::regex thrown(
        R"re(EUsageError\(\s*(?:Format\(\s*)?_\(((?:\s*"(?:[^"\\]|\\.)*")+)\s*\))re");
    const std::regex piece(R"re("((?:[^"\\]|\\.)*)")re");
    int count = 0;
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"batch", "cli"}) {
        for (const auto& file : std::filesystem::directory_iterator(
                 std::filesystem::path(RAVELIND_SOURCE_DIR) / folder)) {
            if (file.path().extension() == ".cpp") files.push_back(file.path());
        }
    }
    for (const std::filesystem::path& file : files) {
        const std::string source =
            ReadSource((file.parent_path().filename() / file.filename()).string());
        for (auto match = std::sregex_iterator(source.begin(), source.end(), thrown);
             match != std::sregex_iterator(); ++match, ++count) {
            std::string id;
            const std::string pieces = match->str(1);
            for (auto part = std::sregex_iterator(pieces.begin(), pieces.end(), piece);
                 part != std::sregex_iterator(); ++part) {
                id += part->str(1);
            }
            id = std::regex_replace(id, std::regex(R"(\\(.))"), "$1");
            for (const bool german : {false, true}) {
                Speak(german);
                const std::string text = ::gettext(id.c_str());
                std::string pattern =
                    std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
                pattern = std::regex_replace(pattern, std::regex("%s"), "[A-Z_]+");
                EXPECT_TRUE(std::regex_search(page, std::regex(pattern + "\n")))
                    << file.filename() << ": " << text << " is not in ravelind-extract(1)";
            }
            if (id.find("%s") == std::string::npos) {
                EXPECT_NE(std::find(documented.begin(), documented.end(), id), documented.end())
                    << id << " is missing from the cases";
            }
        }
    }
    EXPECT_GE(count, 8);
}

// The text of a manual page's section, up to the next heading.
std::string Section(const std::string& page, const std::string& heading) {
    const std::size_t start = page.find("\n# " + heading + "\n");
    if (start == std::string::npos) return {};
    const std::size_t end = page.find("\n# ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Each manual page leads to the other, and the catalogs' folder is named by what it holds.
TEST_F(DocumentsTest, TheManualPagesNameEachOther) {
    const std::string window = PlainPage("packaging/ravelind.1.scd");
    const std::string commandLine = PlainPage("cli/ravelind-extract.1.scd");
    EXPECT_NE(Section(window, "SEE ALSO").find("ravelind-extract(1)"), std::string::npos);
    EXPECT_NE(Section(commandLine, "SEE ALSO").find("ravelind(1)"), std::string::npos);
    // One word, its underscores kept.
    const std::string environment =
        Section(ReadSource("cli/ravelind-extract.1.scd"), "ENVIRONMENT");
    EXPECT_NE(environment.find("*de/LC_MESSAGES/ravelind-extract.mo* for German"),
              std::string::npos)
        << environment;
}

// man shows the command line's page with no line that ends inside a word, at any width: no word
// hyphenated, as the page asks (groff ends such a line in U+2010, HYPHEN), and no line broken
// after the hyphen of a word or an option ("--all-" at the end of one line, "records" at the
// start of the next).
TEST_F(DocumentsTest, TheManualPageBreaksNoWordAtALinesEnd) {
    const std::regex brokenWord("[[:alnum:]](-|\u2010)$");
    for (const int width : {50, 60, 70, 80, 100}) {
        SCOPED_TRACE("MANWIDTH=" + std::to_string(width));
        TProgramStart start;
        start.Arguments = {"-E", "UTF-8", "-l", RAVELIND_EXTRACT_MANUAL};
        start.Environment = {"MANWIDTH=" + std::to_string(width),
                             "LC_ALL=C.UTF-8",
                             "MANPAGER",
                             "PAGER",
                             "MANOPT",
                             "MAN_KEEP_FORMATTING"};
        const TProgramResult shown = RunProgram("/usr/bin/man", start);
        ASSERT_EQ(shown.ExitStatus, 0) << shown.Errors;
        ASSERT_GT(shown.Output.size(), 10000u);
        std::istringstream lines(shown.Output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_FALSE(std::regex_search(line, brokenWord)) << line;
        }
    }
}

// README's install table makes, installs and removes every package that the build defines.
TEST_F(DocumentsTest, TheReadmeNamesEveryPackage) {
    const std::string packaging = ReadSource("cmake/Packaging.cmake");
    const std::string readme = ReadSource("README.md");
    auto line = [&](const std::string& start) {
        const std::size_t at = readme.find("\n| " + start + " |");
        return at == std::string::npos ? std::string()
                                       : readme.substr(at, readme.find('\n', at + 1) - at);
    };
    const std::string make = line("make the Debian packages");
    const std::string remove = line("remove them");
    const std::regex defined(R"(ravelind_debian_package\(([a-z0-9-]+))");
    int packages = 0;
    for (auto match = std::sregex_iterator(packaging.begin(), packaging.end(), defined);
         match != std::sregex_iterator(); ++match, ++packages) {
        const std::string package = (*match)[1];
        EXPECT_NE(make.find("/" + package + "_" RAVELIND_VERSION "_amd64.deb"), std::string::npos)
            << package << " in: " << make;
        EXPECT_NE(remove.find(" " + package), std::string::npos) << package << " in: " << remove;
    }
    EXPECT_EQ(packages, 3);
}

}  // namespace
