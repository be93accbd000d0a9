// The command line in the user's language: every message, the usage errors, --help and the
// progress line, in English where no locale asks for another language and in German under a
// German one; the core's German messages read as the window shows them.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "CliTest.h"
#include "ErrorMessages.h"
#include "Errors.h"
#include "Language.h"
#include "ProgressDisplay.h"
#include "Records.h"
#include "Translation.h"
#include "io/FileHandle.h"

namespace {

// A LOCUS line and the end marker with no ORIGIN between them, so a run over it ends in "No
// sequence section found in the source".
constexpr std::string_view kNoSectionRecord = "LOCUS       NONE\n//\n";
// The ORIGIN line has no blanks after the word. Under -m column that makes it a line of another
// layout, reported as such when the record stands alone and counted as passed over under -a.
constexpr std::string_view kBareRecord = "LOCUS       BARE\nORIGIN\n        1 acgt\n//\n";
// Unlike the bare record it keeps the blanks after ORIGIN, and it lacks the closing "//", so its
// only failure is the missing end marker.
constexpr std::string_view kCutRecord = "LOCUS       CUT\nORIGIN      \n        1 acgt\n";
// A gzip header, then a block of the type that deflate reserves.
constexpr std::string_view kDamagedGzip{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff", 13};

// A user's locale settings; every other variable of the locale is unset.
struct TLocale {
    // Names the locale in the trace of a failed check; the program does not receive it.
    const char* Name;
    // NAME=value entries, added by ExtractIn after the names of the variables it clears.
    std::vector<std::string> Settings;
    // Chooses which of a case's two expected texts the output is compared with. It says what the
    // settings should lead to and does not influence the run.
    bool German;
};
// The tests that run the program go through this whole table, so a row added here multiplies their
// runs and needs no other change. The rows cover the order of precedence: LC_ALL before
// LC_MESSAGES before LANG, with LANGUAGE ahead of them for messages unless the locale is C.
const TLocale kLocales[] = {
    {"LC_ALL=C", {"LC_ALL=C"}, false},
    {"LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, false},
    {"LANG=de_DE.UTF-8", {"LANG=de_DE.UTF-8"}, true},
    {"LC_MESSAGES=de_DE.UTF-8 under LANG=en_US.UTF-8",
     {"LANG=en_US.UTF-8", "LC_MESSAGES=de_DE.UTF-8"},
     true},
    // LANGUAGE comes first, and English needs no catalog.
    {"LANGUAGE=en under LANG=de_DE.UTF-8", {"LANG=de_DE.UTF-8", "LANGUAGE=en"}, false},
    // LC_ALL=C wins over LANGUAGE, as gettext has it.
    {"LC_ALL=C with LANGUAGE=de", {"LC_ALL=C", "LANGUAGE=de"}, false},
};

// Runs the real program as a child process, each time with an environment built from a TLocale
// row, and compares what it prints. SetUp lays out sources that lead to the different failures;
// ExtractIn does the runs. The tests share these sources across all their rows, so a refused run
// must leave them as they were.
class LanguageTest : public TCliTest {
  protected:
    // The base class comes first, since the files below are written through its Write and Folder.
    void SetUp() override {
        TCliTest::SetUp();
        Write("P01.gb", kSmallRecord);
        Write("none.gb", kNoSectionRecord);
        Write("bare.gb", kBareRecord);
        Write("cut.gb", kCutRecord);
        Write("damaged.gb.gz", kDamagedGzip);
        // One ordinary record followed by one or two bare ones. Under -a -m column the first
        // yields a chain and the others are passed over, which gives the counts 1 and 2 and so the
        // singular and the plural of the message.
        Write("one-passed.gb", std::string(kSmallRecord) + std::string(kBareRecord));
        Write("two-passed.gb",
              std::string(kSmallRecord) + std::string(kBareRecord) + std::string(kBareRecord));
        // A folder with the name of a source: given as SOURCE, it brings about "File access
        // denied".
        std::filesystem::create_directories(Folder() / "folder.gb");
        std::filesystem::create_directories(Folder() / "a");
        std::filesystem::create_directories(Folder() / "b");
        std::filesystem::create_directories(Folder() / "out");
        // The same file name in two folders, so with -d out both sources have the target out/P.ptn
        // and the second meets the file that the first has written.
        Write("a/P.gb", kSmallRecord);
        Write("b/P.gb", kSmallRecord);
    }

    // Runs the program in `locale`, with the build tree's catalogs and test locales.
    TProgramResult ExtractIn(const TLocale& locale, const std::vector<std::string>& arguments,
                             const std::optional<std::string>& input = std::nullopt,
                             int output = -1,
                             std::optional<rlim_t> fileSizeLimit = std::nullopt) const {
        // An input of nullopt, an output of -1 and a limit of nullopt stand for runs that ask for
        // nothing special there.
        TProgramStart start;
        start.Arguments = arguments;
        // Starting in the test's folder lets the arguments be relative names, which the messages
        // then repeat as they were given.
        start.WorkingFolder = Folder().string();
        start.Output = output;
        start.FileSizeLimit = fileSizeLimit;
        // Names without "=" are variables to unset, so that the settings of whoever runs the tests
        // cannot leak in. LC_NUMERIC is among them because it would outrank LANG for the number
        // format. LOCPATH tells the C library where the test locales are, so the system needs no
        // German locale installed.
        start.Environment = {"LC_ALL",
                             "LC_MESSAGES",
                             "LC_NUMERIC",
                             "LANGUAGE",
                             "LANG",
                             std::string("LOCPATH=") + RAVELIND_TEST_LOCALES,
                             std::string("RAVELIND_TEXTDOMAINDIR=") + RAVELIND_BUILD_LOCALEDIR};
        // The settings follow the bare names: for "LC_ALL=C" the list holds LC_ALL first, to clear
        // it, and LC_ALL=C after it.
        start.Environment.insert(start.Environment.end(), locale.Settings.begin(),
                                 locale.Settings.end());
        return RunProgram(RAVELIND_EXTRACT_PROGRAM, start, input);
    }
};

// One example of every message a run reports, in both languages: the core's German ones as the
// window words them, its English I/O and parameter texts unchanged in German, as the window has
// them too.
TEST_F(LanguageTest, EveryMessageOfARunInTheLocalesLanguage) {
    // The English text stops before its pronoun, because a count of 1 ends in "it)" and a count of
    // 2 in "them)". The German "sie" serves both, so that text is already complete.
    const std::string passedOver = " passed over (no start marker for -m column; -m auto reads ";
    const std::string passedOverGerman =
        " übergangen (kein Startmarker für -m column; -m auto liest sie)";
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        // The whole expected standard error, prefix and line end included, not just a part to be
        // found in it.
        std::string English;
        std::string German;
        // A failed source gives 1. The two cases of passed-over ORIGIN lines set 0, as their
        // message accompanies a run that still succeeds.
        int ExitStatus = 1;
        // In bytes. Rows that leave it out run without a limit; only the file-size row sets one.
        std::optional<rlim_t> FileSizeLimit = std::nullopt;
    };
    // Most rows stop after the German text and take the defaults for exit status and limit. Rows
    // with the same text twice are deliberate: they pin that these messages stay English under a
    // German locale.
    const TCase cases[] = {
        {"no sequence section",
         {"none.gb"},
         Failure("none.gb", "No sequence section found in the source"),
         Failure("none.gb", "In der Quelldatei wurde kein Sequenzabschnitt gefunden")},
        {"ORIGIN line of another layout",
         {"-m", "column", "bare.gb"},
         Failure("bare.gb",
                 "No sequence section found in the source. Its ORIGIN line departs "
                 "from NCBI's format; -m auto and -m filter read it"),
         Failure("bare.gb",
                 "In der Quelldatei wurde kein Sequenzabschnitt gefunden. Ihre "
                 "ORIGIN-Zeile weicht vom NCBI-Format ab; -m auto und -m filter lesen sie")},
        {"no end marker",
         {"cut.gb"},
         Failure("cut.gb", "The source ends before the end of the sequence section"),
         Failure("cut.gb", "Die Quelldatei endet vor dem Ende des Sequenzabschnitts")},
        {"damaged compressed source",
         {"damaged.gb.gz"},
         Failure("damaged.gb.gz", "The compressed source is damaged"),
         Failure("damaged.gb.gz", "Die komprimierte Quelldatei ist beschädigt")},
        {"file not found",
         {"missing.gb"},
         Failure("missing.gb", "File not found"),
         Failure("missing.gb", "File not found")},
        {"invalid filename",
         {"-o", "nofolder/x.ptn", "P01.gb"},
         TargetFailure("P01.gb", "nofolder/x.ptn", "Invalid filename"),
         TargetFailure("P01.gb", "nofolder/x.ptn", "Invalid filename")},
        {"access denied",
         {"folder.gb"},
         Failure("folder.gb", "File access denied"),
         Failure("folder.gb", "File access denied")},
        {"file-size limit",
         {"-o", "big.ptn", "P01.gb"},
         TargetFailure("P01.gb", "big.ptn", "I/O error 223"),
         TargetFailure("P01.gb", "big.ptn", "I/O error 223"),
         1,
         // Room for the message in the captured standard error, not for the chain.
         64},
        // A parameter that is no number is a usage error (below), found before the run.
        {"division by zero",
         {"-m", "column", "-b", "0", "-s", "0", "P01.gb"},
         Failure("P01.gb", "Division by zero"),
         Failure("P01.gb", "Division by zero")},
        {"target written earlier in the batch",
         {"-d", "out", "a/P.gb", "b/P.gb"},
         TargetFailure("b/P.gb", "out/P.ptn",
                       "already written from a/P.gb in this batch; not replaced"),
         TargetFailure("b/P.gb", "out/P.ptn",
                       "in diesem Lauf schon aus a/P.gb geschrieben; nicht ersetzt")},
        {"one ORIGIN line passed over",
         {"-a", "-m", "column", "-d", "out", "one-passed.gb"},
         Failure("one-passed.gb", "1 ORIGIN line" + passedOver + "it)"),
         Failure("one-passed.gb", "1 ORIGIN-Zeile" + passedOverGerman),
         0},
        {"two ORIGIN lines passed over",
         {"-a", "-m", "column", "-d", "out", "two-passed.gb"},
         Failure("two-passed.gb", "2 ORIGIN lines" + passedOver + "them)"),
         Failure("two-passed.gb", "2 ORIGIN-Zeilen" + passedOverGerman),
         0},
    };
    for (const TLocale& locale : kLocales) {
        for (const TCase& row : cases) {
            SCOPED_TRACE(std::string(row.Name) + " under " + locale.Name);
            // Several rows write into out. Emptying it before each run keeps a target of an
            // earlier row or locale from affecting the next one.
            std::filesystem::remove_all(Folder() / "out");
            std::filesystem::create_directories(Folder() / "out");
            const TProgramResult result =
                ExtractIn(locale, row.Arguments, std::nullopt, -1, row.FileSizeLimit);
            EXPECT_EQ(result.ExitStatus, row.ExitStatus);
            // Compared as a whole, so an extra line or a second message fails the check as well.
            EXPECT_EQ(result.Errors, locale.German ? row.German : row.English);
        }
        SCOPED_TRACE(locale.Name);
        // Standard input and output by their names.
        EXPECT_EQ(ExtractIn(locale, {"-"}, std::string(kNoSectionRecord)).Errors,
                  Failure(locale.German ? "Standardeingabe" : "standard input",
                          locale.German ? "In der Quelldatei wurde kein Sequenzabschnitt gefunden"
                                        : "No sequence section found in the source"));
        // The same file is used twice: by its relative name as SOURCE and, through the descriptor
        // below, as standard output.
        const std::string source = PathOf("P01.gb");
        // Opened without O_TRUNC, so opening it does not empty the source, which the later locales
        // read again. The program gets only a descriptor and no name for its output, so the clash
        // has to be found from the open file itself. O_CLOEXEC keeps this descriptor from staying
        // open in the program under its own number.
        const TFileHandle output(::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        EXPECT_EQ(
            ExtractIn(locale, {"-o", "-", "P01.gb"}, std::nullopt, output.Descriptor()).Errors,
            locale.German ? "ravelind-extract: --output Standardausgabe ist die SOURCE P01.gb\n"
                            "„ravelind-extract --help“ gibt weitere Informationen.\n"
                          : "ravelind-extract: --output standard output is the SOURCE P01.gb\n"
                            "Try 'ravelind-extract --help' for more information.\n");
    }
}

// Every usage error, with the hint that follows it, in both languages.
TEST_F(LanguageTest, EveryUsageErrorInTheLocalesLanguage) {
    // A copy of the source that kept its time stamp; two files of one content and time stamp, a
    // source and the target of another source; an IDs file.
    std::filesystem::copy_file(PathOf("P01.gb"), PathOf("copy.gb"));
    // Copying does not carry the time stamp over, and the look-alike check wants the same size,
    // time stamp and first 64 KiB. Without this line copy.gb would be an ordinary target.
    std::filesystem::last_write_time(PathOf("copy.gb"),
                                     std::filesystem::last_write_time(PathOf("P01.gb")));
    // P01.ptn is the target that P01.gb gets by default. Given as a SOURCE too, it is the clash
    // itself; copy.ptn is only its twin and brings about the look-alike message.
    Write("P01.ptn", "older chain");
    Write("copy.ptn", "older chain");
    // The two files are written one after the other and could differ in time, so the stamp is made
    // equal by hand.
    std::filesystem::last_write_time(PathOf("copy.ptn"),
                                     std::filesystem::last_write_time(PathOf("P01.ptn")));
    // ids.txt clashes with a target named by -o, P01.fasta with the target that -f derives from
    // P01.gb.
    Write("ids.txt", "SMALL\n");
    Write("P01.fasta", "SMALL\n");
    // A later source in the folder of --directory; IDs files that name nothing.
    Write("out/P01.ptn", "older chain");
    // Two ways to name no ID: a file without a byte, and one with only a comment and blank lines.
    // Both must be refused with the same message.
    Write("empty.txt", "");
    Write("comments.txt", "# none\n\n  \n");
    struct TCase {
        std::vector<std::string> Arguments;
        // Only the middle of the message; the check below adds the program's name before it and
        // the hint after it.
        std::string English;
        std::string German;
    };
    // Each row must be refused before the program writes, for all rows and locales share the files
    // above. A row that got through could replace P01.gb or a look-alike and make later rows fail
    // for no reason of their own. The row for --indentation has one text twice, as that message is
    // the same in both languages.
    const TCase cases[] = {
        {{}, "no SOURCE given", "keine SOURCE angegeben"},
        {{"-", "P01.gb", "-"},
         "standard input (\"-\") given as SOURCE more than once",
         "Standardeingabe (\"-\") mehr als einmal als SOURCE angegeben"},
        {{"-o", "x.ptn", "-d", "out", "P01.gb"},
         "--output excludes --directory",
         "--output schließt --directory aus"},
        {{"-o", "x.ptn", "P01.gb", "none.gb"},
         "--output takes a single SOURCE (--directory or --fasta take several)",
         "--output nimmt eine einzige SOURCE (--directory oder --fasta nehmen mehrere)"},
        {{"-a", "-o", "x.ptn", "P01.gb"},
         "--output with --all-records needs --fasta (each chain gets a file)",
         "--output mit --all-records braucht --fasta (jede Kette bekommt eine Datei)"},
        {{"-a", "-"},
         "standard input with --all-records needs --directory for its files (or --fasta)",
         "Standardeingabe mit --all-records braucht --directory für ihre Dateien (oder --fasta)"},
        {{"-w", "10", "P01.gb"}, "--width requires --fasta", "--width braucht --fasta"},
        {{"-f", "-w", "ten", "P01.gb"},
         "--width: 'ten' is not a whole number of 0 or more",
         "--width: „ten“ ist keine ganze Zahl ab 0"},
        {{"-m", "ncbi", "P01.gb"},
         "--method: ncbi not in {auto,column,filter}",
         "--method: ncbi ist nicht in {auto,column,filter}"},
        {{"-m", "column", "-i", "1O", "P01.gb"},
         "--indentation: '1O' is not a valid integer value",
         "--indentation: '1O' is not a valid integer value"},
        {{"-f", "-o", "P01.gb", "P01.gb"},
         "--output P01.gb is the SOURCE P01.gb",
         "--output P01.gb ist die SOURCE P01.gb"},
        {{"-o", "P01.gb", "P01.gb"},
         "--output P01.gb is the SOURCE P01.gb",
         "--output P01.gb ist die SOURCE P01.gb"},
        {{"-o", "copy.gb", "P01.gb"},
         "--output copy.gb looks like a copy of the SOURCE P01.gb (same size, time stamp and "
         "first 64 KiB), so it is not replaced",
         "--output copy.gb sieht aus wie eine Kopie der SOURCE P01.gb (gleiche Größe, gleicher "
         "Zeitstempel und gleiche erste 64 KiB), daher wird die Datei nicht ersetzt"},
        {{"P01.gb", "P01.ptn"},
         "P01.gb -> P01.ptn: the target is the SOURCE P01.ptn",
         "P01.gb -> P01.ptn: das Ziel ist die SOURCE P01.ptn"},
        {{"P01.gb", "copy.ptn"},
         "P01.gb -> P01.ptn: the target looks like a copy of the SOURCE copy.ptn (same size, time "
         "stamp and first 64 KiB), so it is not replaced",
         "P01.gb -> P01.ptn: das Ziel sieht aus wie eine Kopie der SOURCE copy.ptn (gleiche "
         "Größe, gleicher Zeitstempel und gleiche erste 64 KiB), daher wird die Datei nicht "
         "ersetzt"},
        {{"--ids", "ids.txt", "-f", "-o", "ids.txt", "P01.gb"},
         "--output ids.txt is the --ids file ids.txt",
         "--output ids.txt ist die --ids-Datei ids.txt"},
        {{"--ids", "P01.fasta", "-f", "P01.gb"},
         "P01.gb -> P01.fasta: the target is the --ids file P01.fasta",
         "P01.gb -> P01.fasta: das Ziel ist die --ids-Datei P01.fasta"},
        {{"-d", "out", "P01.gb", "out/P01.ptn"},
         "P01.gb -> out/P01.ptn: the target is the SOURCE out/P01.ptn",
         "P01.gb -> out/P01.ptn: das Ziel ist die SOURCE out/P01.ptn"},
        {{"--ids", "empty.txt", "-f", "P01.gb"},
         "--ids empty.txt names no ID",
         "--ids empty.txt nennt keine ID"},
        {{"--ids", "comments.txt", "-f", "P01.gb"},
         "--ids comments.txt names no ID",
         "--ids comments.txt nennt keine ID"},
        {{"--gzip", "-f", "-o", "plain.fa", "P01.gb"},
         "--gzip is for standard output; a named target is compressed when its name ends in "
         "\".gz\"",
         "--gzip gilt für die Standardausgabe; ein benanntes Ziel wird komprimiert, wenn sein "
         "Name auf „.gz“ endet"},
        {{"-d", "", "P01.gb"},
         "--directory: the folder's name is empty",
         "--directory: der Name des Ordners ist leer"},
        {{"P01.gb", "-o"}, "--output: a value is missing", "--output: ein Wert fehlt"},
        {{"--quiet=x", "P01.gb"},
         "--quiet: 'x' is not a value this option takes",
         "--quiet: „x“ ist kein Wert, den diese Option nimmt"},
        {{"--colour", "P01.gb"},
         "The following argument was not expected: --colour",
         "Dieses Argument war nicht erwartet: --colour"},
        {{"-x", "-y", "P01.gb"},
         "The following arguments were not expected: -x -y",
         "Diese Argumente waren nicht erwartet: -x -y"},
    };
    for (const TLocale& locale : kLocales) {
        for (const TCase& row : cases) {
            SCOPED_TRACE(row.English + " under " + locale.Name);
            // No input, output or limit is passed: these errors come from the arguments and the
            // files they name.
            const TProgramResult result = ExtractIn(locale, row.Arguments);
            // Usage errors have a status of their own, apart from the 1 of a source that failed
            // during a run.
            EXPECT_EQ(result.ExitStatus, 2);
            // The hint is translated along with the message, so a German message with an English
            // hint fails here.
            EXPECT_EQ(result.Errors, locale.German ? "ravelind-extract: " + row.German +
                                                         "\n„ravelind-extract --help“ gibt weitere "
                                                         "Informationen.\n"
                                                   : "ravelind-extract: " + row.English +
                                                         "\nTry 'ravelind-extract --help' for more "
                                                         "information.\n");
        }
    }
    // Refused before anything was written.
    EXPECT_EQ(Read(PathOf("out/P01.ptn")), "older chain");
    // This file was both the IDs file and the derived target of a refused row; its old content
    // shows that the refusal came in time.
    EXPECT_EQ(Read(PathOf("P01.fasta")), "SMALL\n");
    // The target of the --gzip row, which must not even have been created.
    EXPECT_FALSE(Exists(PathOf("plain.fa")));
}

// A catalog of gettext's binary format holding `translations` (original, translation), with the
// header that says their character set and plural forms.
std::string Catalog(std::vector<std::pair<std::string, std::string>> translations) {
    // The entry with the empty original is where gettext looks for the header. The list is taken
    // by value, so adding to it and sorting it leave the caller's untouched.
    translations.emplace_back("",
                              "Content-Type: text/plain; charset=UTF-8\n"
                              "Plural-Forms: nplurals=2; plural=(n != 1);\n");
    // Looked up by a binary search over the originals.
    std::sort(translations.begin(), translations.end());
    // Counted after the header entry was added: two translations give 3.
    const auto count = static_cast<std::uint32_t>(translations.size());
    // The tables start right after the seven 32-bit words of the header, 7 * 4 = 28 bytes.
    const std::uint32_t tables = 28;
    // Offset of the first text. Each entry takes 8 bytes, a length and an offset, in each of the
    // two tables, so 3 entries put the texts at 28 + 16 * 3 = 76.
    std::uint32_t strings = tables + 16 * count;
    std::string header;
    std::string texts;
    // Writes the machine's own byte order, which gettext recognizes from the first word of the
    // file.
    auto word = [](std::string& out, std::uint32_t value) {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // With 3 entries the table of originals is at 28, that of translations at 52 and the end of
    // both at 76. The hash table has size 0, so it takes no room and its offset may equal the
    // start of the texts.
    for (const std::uint32_t value :
         {0x950412deU, 0U, count, tables, tables + 8 * count, 0U, tables + 16 * count}) {
        word(header, value);
    }
    std::string originals;
    std::string translated;
    // Side 0 fills the table of originals, side 1 that of translations. Both walk the list in the
    // same sorted order, since entry n of one table belongs to entry n of the other, and the
    // offset runs on from the first pass into the second.
    for (int side = 0; side < 2; ++side) {
        for (const auto& [original, translation] : translations) {
            const std::string& text = side == 0 ? original : translation;
            // The length leaves out the closing NUL, which the format wants in the file all the
            // same.
            word(side == 0 ? originals : translated, static_cast<std::uint32_t>(text.size()));
            word(side == 0 ? originals : translated, strings);
            texts += text;
            texts += '\0';
            // The 1 is for that NUL. With 3 entries the empty original is at 76, "%s requires %s"
            // with its 14 letters at 77, and the next text at 77 + 15 = 92.
            strings += static_cast<std::uint32_t>(text.size()) + 1;
        }
    }
    // The parts must be joined in this order, as the offsets were worked out for it.
    return header + originals + translated + texts;
}

// A translation of any length is taken whole, also one that a message of CLI11's carries.
TEST_F(LanguageTest, ATranslationOfAMegabyteIsTakenWhole) {
    // 1,048,576 letters, far more than a message buffer of fixed size would be likely to hold.
    const std::string padding(1 << 20, 'x');
    // One message of the program's own and one of CLI11's. The translations keep the number of %s
    // of their originals, so the arguments still find their places.
    const std::string catalog =
        Catalog({{"'%s' is not a whole number of 0 or more", "'%s' " + padding},
                 {"%s requires %s", "%s " + padding + " %s"}});
    std::filesystem::create_directories(Folder() / "catalogs/de/LC_MESSAGES");
    // The path that gettext builds from the folder of the catalogs, the language, the category and
    // the domain; for de_DE.UTF-8 it also tries plain "de".
    Write("catalogs/de/LC_MESSAGES/ravelind-extract.mo", catalog);
    // English in spite of the German locale: this catalog has no entry for the hint, and gettext
    // then returns the original.
    const std::string hint = "\nTry 'ravelind-extract --help' for more information.\n";
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // The padding stands where the translation has it: after the quoted value in the first row,
    // between the two option names in the second.
    const TCase cases[] = {
        {{"-f", "-w", "ten", "P01.gb"}, "--width: 'ten' " + padding},
        {{"-w", "10", "P01.gb"}, "--width " + padding + " --fasta"},
    };
    for (const TCase& row : cases) {
        TProgramStart start;
        start.Arguments = row.Arguments;
        start.WorkingFolder = Folder().string();
        // Not through ExtractIn, which points to the build tree's catalogs. LC_ALL and LANGUAGE
        // are cleared because either could override LC_MESSAGES.
        start.Environment = {"LC_ALL", "LANGUAGE", "LC_MESSAGES=de_DE.UTF-8",
                             std::string("LOCPATH=") + RAVELIND_TEST_LOCALES,
                             "RAVELIND_TEXTDOMAINDIR=" + (Folder() / "catalogs").string()};
        const TProgramResult result = RunProgram(RAVELIND_EXTRACT_PROGRAM, start);
        // No signal ended the program, so the long text did not crash it; checked apart from the
        // exit status.
        EXPECT_EQ(result.Signal, 0);
        EXPECT_EQ(result.ExitStatus, 2);
        // A plain comparison instead of EXPECT_EQ, which would print both megabytes on a failure;
        // the first 200 bytes are enough to see what went wrong.
        EXPECT_TRUE(result.Errors == "ravelind-extract: " + row.Message + hint)
            << result.Errors.substr(0, 200);
    }
}

// --help: CLI11's headings and every text of ours.
TEST_F(LanguageTest, HelpInTheLocalesLanguage) {
    for (const TLocale& locale : kLocales) {
        SCOPED_TRACE(locale.Name);
        const TProgramResult result = ExtractIn(locale, {"--help"});
        EXPECT_EQ(result.ExitStatus, 0);
        // Samples from the different parts of the help: the usage line, the headings, an option's
        // description and the closing text. A leading line break ties a sample to the start of a
        // line.
        const std::vector<std::string> english = {
            "\nUsage: ravelind-extract [OPTIONS] SOURCE...\n", "\nPositionals:\n", "\nOptions:\n",
            "Print this help and exit\n", "\nExit status: 0 when"};
        const std::vector<std::string> german = {
            "\nAufruf: ravelind-extract [OPTIONEN] SOURCE...\n", "\nArgumente:\n", "\nOptionen:\n",
            "Diese Hilfe ausgeben und beenden\n", "\nRückgabewert: 0, wenn"};
        for (const std::string& text : locale.German ? german : english) {
            EXPECT_NE(result.Output.find(text), std::string::npos) << text << result.Output;
        }
        // The other language's samples must be absent too, otherwise a help text translated only
        // in part would pass.
        for (const std::string& text : locale.German ? english : german) {
            EXPECT_EQ(result.Output.find(text), std::string::npos) << text;
        }
    }
}

// Every line of --help fits a terminal of 80 columns, in either language, as coreutils' do: the
// descriptions wrapped in their column, the texts above and below it wrapped as written. A
// column is a character, not a byte (UTF-8's continuation bytes do not count).
TEST_F(LanguageTest, EveryHelpLineFitsEightyColumns) {
    // A copy, so that the extra locale stays within this test. It has German messages under an
    // English locale, where the language of the text and that of the locale differ.
    std::vector<TLocale> locales(std::begin(kLocales), std::end(kLocales));
    locales.push_back(
        {"LANGUAGE=de under LANG=en_US.UTF-8", {"LANG=en_US.UTF-8", "LANGUAGE=de"}, true});
    for (const TLocale& locale : locales) {
        SCOPED_TRACE(locale.Name);
        const TProgramResult result = ExtractIn(locale, {"--help"});
        EXPECT_EQ(result.ExitStatus, 0);
        // Makes sure the intended language is being measured; an English text under a German
        // locale could fit and hide lines that are too long.
        EXPECT_NE(result.Output.find(locale.German ? "\nAufruf: " : "\nUsage: "),
                  std::string::npos);
        int lines = 0;
        std::istringstream help(result.Output);
        for (std::string line; std::getline(help, line); ++lines) {
            // Counts the bytes that do not have the form 10xxxxxx. For "ü", the bytes C3 BC, the
            // first counts and the second does not, which makes one column.
            const auto columns = std::count_if(line.begin(), line.end(), [](char byte) {
                return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            });
            EXPECT_LE(columns, 80) << line;
        }
        // A help text that is empty or breaks off early would pass the width check, so a least
        // number of lines is asked for.
        EXPECT_GE(lines, 50);
    }
}

// In the test's own process: the catalogs of the build tree under a locale of the tests.
class InProcessLanguage : public testing::Test {
  protected:
    // Switches the language of the running test process. An empty `language` counts as no LANGUAGE
    // at all, which leaves the choice to `locale`.
    static void Use(const char* language, const char* locale) {
        ::setenv("LOCPATH", RAVELIND_TEST_LOCALES, 1);
        ::setenv("RAVELIND_TEXTDOMAINDIR", RAVELIND_BUILD_LOCALEDIR, 1);
        ::setenv("LANGUAGE", language, 1);
        ::setenv("LC_ALL", locale, 1);
        // Must come after the variables are set, since the locale and the catalogs are chosen from
        // them.
        InitializeLanguage();
    }
    // Later tests of this process would inherit the language, so both the variables and the locale
    // that was set from them are undone.
    void TearDown() override {
        ::unsetenv("LANGUAGE");
        ::unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
};

// Every error of the core, worded by the command line: the English text, and in German the
// window's text byte for byte (so its own what()), but for the column method's hint, which names
// the command line's options instead of the window's radio button.
TEST_F(InProcessLanguage, TheCoresErrorsInEnglishAndAsTheWindowWordsThem) {
    struct TCase {
        // Holds exceptions of different classes in one table without slicing them; each keeps its
        // own type for ErrorMessage to tell apart.
        std::exception_ptr Error;
        const char* English;
        // Null means that the expected German text is the exception's own what(). Only the column
        // method's hint sets it.
        const char* German = nullptr;  // where it is not the window's
    };
    // Four of the I/O codes have words of their own; the others, such as kDiskFull, come out as
    // "I/O error" and the number.
    const TCase cases[] = {
        {std::make_exception_ptr(EInOutError(kFileNotFound, frSource, 0)), "File not found"},
        {std::make_exception_ptr(EInOutError(kPathNotFound, frSource, 0)), "Invalid filename"},
        {std::make_exception_ptr(EInOutError(kTooManyOpenFiles, frSource, 0)),
         "Too many open files"},
        {std::make_exception_ptr(EInOutError(kAccessDenied, frSource, 0)), "File access denied"},
        {std::make_exception_ptr(EInOutError(kSharingViolation, frSource, 0)), "I/O error 32"},
        {std::make_exception_ptr(EInOutError(kDiskFull, frSource, 0)), "I/O error 112"},
        {std::make_exception_ptr(EInOutError(223, frSource, 0)), "I/O error 223"},
        {std::make_exception_ptr(EConvertError("1O")), "'1O' is not a valid integer value"},
        {std::make_exception_ptr(EDivByZero()), "Division by zero"},
        {std::make_exception_ptr(ESequenceSectionError(ESequenceSectionError::sfNoStartMarker)),
         "No sequence section found in the source"},
        {std::make_exception_ptr(ESequenceSectionError(ESequenceSectionError::sfLooseStartMarker)),
         "No sequence section found in the source. Its ORIGIN line departs from NCBI's format; "
         "-m auto and -m filter read it",
         "In der Quelldatei wurde kein Sequenzabschnitt gefunden. Ihre ORIGIN-Zeile weicht vom "
         "NCBI-Format ab; -m auto und -m filter lesen sie"},
        {std::make_exception_ptr(ESequenceSectionError(ESequenceSectionError::sfNoEndMarker)),
         "The source ends before the end of the sequence section"},
        {std::make_exception_ptr(EDecompressionError()), "The compressed source is damaged"},
        {std::make_exception_ptr(EOutOfMemory()), "Out of memory"},
    };
    // Both languages in one process, so the second round also shows that a later call of Use takes
    // effect after an earlier one.
    for (const bool german : {false, true}) {
        Use(german ? "de" : "", german ? "de_DE.UTF-8" : "C");
        for (const TCase& row : cases) {
            try {
                // Rethrowing is the way to reach the object inside an exception_ptr; caught by
                // reference, it keeps its class.
                std::rethrow_exception(row.Error);
            } catch (const std::exception& error) {
                SCOPED_TRACE(error.what());
                const char* window = error.what();
                // Under C the English column decides. Under German the row's own text does if it
                // has one, and else the window's.
                EXPECT_EQ(ErrorMessage(error),
                          german ? (row.German != nullptr ? row.German : window) : row.English);
            }
        }
        // The standard exception is worded like EOutOfMemory, in both languages, and its own
        // what() does not show.
        EXPECT_EQ(ErrorMessage(std::bad_alloc()), "Out of memory");
    }
}

// The progress line: its words and the number format of the locale.
TEST_F(InProcessLanguage, TheProgressLineInTheLocalesLanguage) {
    for (const bool german : {false, true}) {
        Use(german ? "de" : "", german ? "de_DE.UTF-8" : "C");
        // open_memstream allocates this buffer and sets both variables, so they have to outlive
        // the stream.
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* stream = ::open_memstream(&buffer, &size);
        ASSERT_NE(stream, nullptr);
        {
            // The inner block ends the display before the stream it writes to is closed.
            TProgressDisplay display(stream, 2, [] { return std::chrono::steady_clock::now(); });
            // 3 << 20 is 3,145,728 bytes, shown as 3.0 MiB, or 3,0 MiB with the German decimal
            // comma.
            display.BeginSource(1, "a.gb", std::uint64_t{3} << 20);
            // 3 << 19 is half of the total. The expected text holds only the line drawn at the
            // start, so this update, coming right after it, must draw nothing.
            display.Update(std::uint64_t{3} << 19);
        }
        // Buffer and size are final only once the stream is closed, so the text is copied after
        // this and the buffer freed last.
        std::fclose(stream);
        const std::string written(buffer, size);
        std::free(buffer);
        // Compared byte for byte, with the return to the start of the line and the sequence that
        // clears the rest of it. German also puts a blank before the percent sign.
        EXPECT_EQ(written, german ? "\r[1/2] 0 B von 3,0 MiB (0 %) a.gb\033[K"
                                  : "\r[1/2] 0 B of 3.0 MiB (0%) a.gb\033[K");
    }
}

}  // namespace
