// Whole runs: the phases, the files left behind, and the errors with their messages and codes.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Records.h"
#include "RunOutcome.h"
#include "TempFolder.h"
#include "run/ExtractionRun.h"

namespace {

// Runs the extraction on small files in each test's own folder and compares the target's bytes or
// the error text with what is expected. A test writes its source, builds a request with
// MakeRequest and calls RunExtraction where success is expected, so that a stray exception fails
// it, or ErrorOf where the message matters. Together the tests pin an order: the source is opened
// and its start marker found before the target is emptied, then lines are written until the end
// marker. Earlier failures therefore leave the target alone and later ones leave it partly
// written. Loops reuse file names, so one pass can meet the target of the pass before.
class ExtractionRunTest : public TempFolder {
  protected:
    // An empty text stands for a run without an error, so a comparison with a message also fails
    // when the run unexpectedly succeeds.
    static std::string ErrorOf(const TExtractionRequest& request) {
        return RunAndCollect(request).Error;
    }
};

TEST_F(ExtractionRunTest, WritesTheResiduesByEitherMethod) {
    const std::string source = Write("record.gb", kSmallRecord);
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        const std::string target = PathOf("chain.ptn");
        RunExtraction(MakeRequest(method, source, target));
        EXPECT_EQ(Read(target), kSmallResidues);
    }
}

TEST_F(ExtractionRunTest, LineEndsDoNotChangeTheChain) {
    std::string crlf;
    // Each LF becomes CR LF and every other character is copied as it is, so the two sources
    // differ in their line ends alone.
    for (const char c : kSmallRecord) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string loneCr = std::string(kSmallRecord);
    // The CR goes in front of a group of residues in the middle of a line. If it counted as a
    // column, the column method would cut the rest of that line one place off.
    loneCr.insert(loneCr.find("ccgacatgag"), "\r");
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        RunExtraction(MakeRequest(method, Write("lf.gb", kSmallRecord), PathOf("lf.ptn")));
        RunExtraction(MakeRequest(method, Write("crlf.gb", crlf), PathOf("crlf.ptn")));
        EXPECT_EQ(Read(PathOf("crlf.ptn")), Read(PathOf("lf.ptn")));
        // The lone CR vanishes, so the line keeps its columns.
        RunExtraction(MakeRequest(method, Write("cr.gb", loneCr), PathOf("cr.ptn")));
        EXPECT_EQ(Read(PathOf("cr.ptn")), kSmallResidues);
    }
}

TEST_F(ExtractionRunTest, IgnoresEverythingOutsideTheSection) {
    // A second section follows the record's end marker. Its ten t's would show up in the target if
    // the run went on after the first "//" line.
    const std::string wrapped = "<html><body>\n\n<pre>\n" + std::string(kSmallRecord) +
                                "</pre>\nORIGIN      \n        1 tttttttttt\n//\n";
    // The bare source starts right at the start marker, so the run must also find it on the very
    // first line.
    const std::string bare(kSmallRecord.substr(kSmallRecord.find("ORIGIN")));
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        RunExtraction(MakeRequest(method, Write("page.html", wrapped), PathOf("page.ptn")));
        RunExtraction(MakeRequest(method, Write("bare.gb", bare), PathOf("bare.ptn")));
        EXPECT_EQ(Read(PathOf("page.ptn")), Read(PathOf("bare.ptn")));
        EXPECT_EQ(Read(PathOf("page.ptn")), kSmallResidues);
    }
}

TEST_F(ExtractionRunTest, OnlyTheFirstStartMarkerCounts) {
    const std::string source =
        Write("twice.gb", "ORIGIN      \n        1 acgt\nORIGIN      \n       61 tt\n//\n");
    RunExtraction(MakeRequest(emNcbiOptimized, source, PathOf("column.ptn")));
    EXPECT_EQ(Read(PathOf("column.ptn")), "acgt  tt");  // columns 11 and 12 of the second ORIGIN
    // The filter drops blanks and digits but keeps letters. The second ORIGIN line therefore adds
    // its six letters between "acgt" and "tt", and "61" disappears.
    RunExtraction(MakeRequest(emIntelligent, source, PathOf("filter.ptn")));
    EXPECT_EQ(Read(PathOf("filter.ptn")), "acgtORIGINtt");
}

TEST_F(ExtractionRunTest, EmptySectionGivesAnEmptyFile) {
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        // The old contents prove that the target is emptied even though no residue is ever written
        // to it.
        const std::string target = Write("chain.ptn", "old contents");
        RunExtraction(MakeRequest(method, Write("empty.gb", "ORIGIN      \n//\n"), target));
        EXPECT_TRUE(Exists(target));
        EXPECT_EQ(Read(target), "");
    }
}

TEST_F(ExtractionRunTest, ASecondRunReplacesTheFirst) {
    const std::string target = PathOf("chain.ptn");
    RunExtraction(MakeRequest(emIntelligent, Write("long.gb", kSmallRecord), target));
    // The second chain is much shorter than the first. Were the target overwritten without being
    // emptied, the tail of the longer chain would follow "ca".
    RunExtraction(MakeRequest(emIntelligent, Write("short.gb", "ORIGIN\n 1 ca\n//\n"), target));
    EXPECT_EQ(Read(target), "ca");
}

TEST_F(ExtractionRunTest, EndMarkerWithoutLineEndEndsTheRun) {
    RunExtraction(MakeRequest(emNcbiOptimized, Write("a.gb", "ORIGIN      \n        1 ac\n//"),
                              PathOf("chain.ptn")));
    EXPECT_EQ(Read(PathOf("chain.ptn")), "ac");
}

// The target may be created or emptied only once a start marker is found. The test checks both
// sides of that: a new name must not appear, and an existing file must keep its contents, also
// when the source is empty.
TEST_F(ExtractionRunTest, NoStartMarkerLeavesTheTargetAlone) {
    const std::string message = NoStartMarkerFailure();
    const std::string source = Write("contig.gb", "LOCUS       X\nCONTIG      join(A:1..5)\n//\n");
    EXPECT_EQ(ErrorOf(MakeRequest(emIntelligent, source, PathOf("new.ptn"))), message);
    EXPECT_FALSE(Exists(PathOf("new.ptn")));
    const std::string existing = Write("old.ptn", "old contents");
    // "ORIGIN" alone is no start marker for the column method.
    EXPECT_EQ(
        ErrorOf(MakeRequest(emNcbiOptimized, Write("bare.gb", "ORIGIN\n 1 ac\n//\n"), existing)),
        LooseStartMarkerFailure());
    EXPECT_EQ(Read(existing), "old contents");
    EXPECT_EQ(ErrorOf(MakeRequest(emIntelligent, Write("e.gb", ""), existing)), message);
    EXPECT_EQ(Read(existing), "old contents");
}

// When the column method finds no start marker but the filter would, the message says why.
TEST_F(ExtractionRunTest, AnOriginLineOfAnotherLayoutIsNamed) {
    const std::string loose = LooseStartMarkerFailure();
    const std::string plain = NoStartMarkerFailure();
    // The looser message needs two things: the column method was chosen, and some line is ORIGIN
    // followed by nothing but blanks up to its end. An indented ORIGIN, a tab or further text
    // after it gives the plain message.
    const struct {
        std::string Source;
        TExtractionMethod Method;
        std::string Error;
    } cases[] = {
        {"LOCUS       X\nORIGIN\n        1 ac\n//\n", emNcbiOptimized, loose},
        {"ORIGIN   \r\n        1 ac\n//\n", emNcbiOptimized, loose},
        {"ORIGIN\n", emNcbiOptimized, loose},
        // Lines the filter would not take either.
        {"ORIGIN      x\n        1 ac\n//\n", emNcbiOptimized, plain},
        {" ORIGIN\n        1 ac\n//\n", emNcbiOptimized, plain},
        {"ORIGIN\t\n        1 ac\n//\n", emNcbiOptimized, plain},
        {"LOCUS       X\n//\n", emNcbiOptimized, plain},
        // The filter's own message stays as it is.
        {"ORIGIN      x\n", emIntelligent, plain},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(
            ErrorOf(MakeRequest(row.Method, Write("record.gb", row.Source), PathOf("chain.ptn"))),
            row.Error)
            << row.Source;
        // All rows share this target name, so a file created by one row would also show up as a
        // failure in the rows after it.
        EXPECT_FALSE(Exists(PathOf("chain.ptn")));
    }
}

TEST_F(ExtractionRunTest, NoEndMarkerKeepsWhatWasWritten) {
    const std::string message = NoEndMarkerFailure();
    // Cutting at the first "//" keeps every sequence line whole, so the full chain is expected in
    // the target although the run ends with an error.
    const std::string cut(kSmallRecord.substr(0, kSmallRecord.find("//")));
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        const std::string target = PathOf("chain.ptn");
        EXPECT_EQ(ErrorOf(MakeRequest(method, Write("cut.gb", cut), target)), message);
        EXPECT_EQ(Read(target), kSmallResidues);
        // The HTML page's "//</pre>" is no end marker either.
        EXPECT_EQ(
            ErrorOf(MakeRequest(method, Write("page.html", cut + "//</pre>\n</body>\n"), target)),
            message);
    }
}

TEST_F(ExtractionRunTest, ParameterErrorsLeaveAPartialTarget) {
    // The first line converts only the indentation; the second needs the block length.
    const std::string source =
        Write("r.gb", "ORIGIN      \n        1\n        2 acgt\n       61 tt\n//\n");
    const std::string target = Write("chain.ptn", "old contents");
    TExtractionRequest request = MakeRequest(emNcbiOptimized, source, target);
    // Parameters stay texts until a line needs them. "        1" has nine characters, so an
    // indentation of 10 uses it up, and "abc" is first converted for the "acgt" line. By then the
    // target has been emptied, so its old contents are gone.
    request.Parameters = {"10", "abc", "1"};
    EXPECT_EQ(ErrorOf(request), "EConvertError: 'abc' is not a valid integer value");
    EXPECT_TRUE(Exists(target));
    EXPECT_EQ(Read(target), "");
    // Block length and separation add up to 0 here. A length of 0 alone is no error:
    // BlocksAgreeWithSingleLines runs with 0 and a separation of 1.
    request.Parameters = {"10", "0", "0"};
    EXPECT_EQ(ErrorOf(request), "EDivByZero: Division by zero");
    EXPECT_EQ(Read(target), "");
    request.Parameters = {" x", "10", "1"};
    EXPECT_EQ(ErrorOf(request), "EConvertError: ' x' is not a valid integer value");
    // The filter takes no parameters, so the same texts do no harm.
    request.Method = emIntelligent;
    RunExtraction(request);
    EXPECT_EQ(Read(target), "acgttt");
}

TEST_F(ExtractionRunTest, SourceErrorsTouchNoTarget) {
    const std::string target = PathOf("chain.ptn");
    const std::string file = Write("plain.txt", "x");
    std::filesystem::create_directory(PathOf("folder"));
    // The codes depend on which part of the path fails: 2 for a missing file in an existing
    // folder, 3 when a folder on the way is missing or is a plain file, 5 for a folder in place of
    // a file, and 206 for a name of 300 characters, above the usual limit of 255.
    const struct {
        std::string Source;
        std::string Error;
    } cases[] = {
        {PathOf("missing.gb"), "EInOutError 2: File not found"},
        {PathOf("missing-folder/record.gb"), "EInOutError 3: Invalid filename"},
        {PathOf("missing-folder/"), "EInOutError 3: Invalid filename"},
        {file + "/record.gb", "EInOutError 3: Invalid filename"},
        {PathOf("folder"), "EInOutError 5: File access denied"},
        {PathOf(std::string(300, 'n')), "EInOutError 206: I/O error 206"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ErrorOf(MakeRequest(emIntelligent, row.Source, target)), row.Error) << row.Source;
        EXPECT_FALSE(Exists(target)) << row.Source;
    }
}

TEST_F(ExtractionRunTest, TargetErrorsLeaveTheSourceAlone) {
    const std::string source = Write("record.gb", kSmallRecord);
    std::filesystem::create_directory(PathOf("folder"));
    const struct {
        std::string Target;
        std::string Error;
    } cases[] = {
        {PathOf("missing-folder/chain.ptn"), "EInOutError 3: Invalid filename"},
        // A trailing slash names a folder, which is what is missing, as for a source.
        {PathOf("missing-folder/"), "EInOutError 3: Invalid filename"},
        {source + "/chain.ptn", "EInOutError 3: Invalid filename"},
        {PathOf("folder"), "EInOutError 5: File access denied"},
        {PathOf("folder/"), "EInOutError 5: File access denied"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ErrorOf(MakeRequest(emNcbiOptimized, source, row.Target)), row.Error)
            << row.Target;
        // The source is read again after every failed target, as one row uses the source itself as
        // if it were a folder.
        EXPECT_EQ(Read(source), kSmallRecord);
    }
}

// An I/O error says which of the two files it concerns, so that a front end can name it.
TEST_F(ExtractionRunTest, InOutErrorsSayWhichFileFailed) {
    const std::string source = Write("record.gb", kSmallRecord);
    std::filesystem::create_directory(PathOf("folder"));
    // Where source and target are the same file, the target is the one reported, because the
    // source has already been opened by then. "/dev/full" can be opened, so that row covers a
    // failure while writing.
    const struct {
        std::string Source;
        std::string Target;
        TFileRole Role;
    } cases[] = {
        {PathOf("missing.gb"), PathOf("chain.ptn"), frSource},
        {PathOf("folder"), PathOf("chain.ptn"), frSource},
        {source, PathOf("missing-folder/chain.ptn"), frTarget},
        {source, source, frTarget},
        {source, "/dev/full", frTarget},
    };
    for (const auto& row : cases) {
        // The role is carried by the exception object and not by its text, so ErrorOf would not
        // do. An exception of another type leaves the test body and is reported by GoogleTest as a
        // failure.
        try {
            RunExtraction(MakeRequest(emIntelligent, row.Source, row.Target));
            ADD_FAILURE() << row.Source << " -> " << row.Target << " succeeded";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Role(), row.Role) << row.Source << " -> " << row.Target;
        }
    }
}

TEST_F(ExtractionRunTest, TargetThatIsTheSourceIsRefused) {
    const std::string source = Write("record.gb", kSmallRecord);
    // The folder has to exist, since the system resolves "sub/.." only through a real folder.
    std::filesystem::create_directory(PathOf("sub"));
    std::filesystem::create_symlink(source, PathOf("link.gb"));
    std::filesystem::create_hard_link(source, PathOf("hard.gb"));
    // Comparing paths as text would miss most of these names. Even resolving links would not be
    // enough, as a hard link is a second real name for the same file.
    const std::string sameNames[] = {source, PathOf("sub/../record.gb"), PathOf("./record.gb"),
                                     PathOf("link.gb"), PathOf("hard.gb")};
    for (const std::string& target : sameNames) {
        for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
            EXPECT_EQ(ErrorOf(MakeRequest(method, source, target)), InOutFailure(32));
            // Checked after every refusal: if the target were emptied before the comparison, the
            // record would already be lost.
            EXPECT_EQ(Read(source), kSmallRecord) << target;
        }
    }
    // A name relative to the current folder reaches the same file.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder());
    EXPECT_EQ(ErrorOf(MakeRequest(emIntelligent, source, "record.gb")), InOutFailure(32));
    std::filesystem::current_path(previous);
    EXPECT_EQ(Read(source), kSmallRecord);
}

TEST_F(ExtractionRunTest, FullDiskIsAnError) {
    EXPECT_EQ(ErrorOf(MakeRequest(emIntelligent, Write("record.gb", kSmallRecord), "/dev/full")),
              InOutFailure(112));
}

// Lowers the limit of open descriptors to `count` above those open now, for one scope.
class TDescriptorLimit {
  public:
    explicit TDescriptorLimit(int count) {
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        // dup returns the lowest free descriptor, which is closed again at once and serves only as
        // a number. Descriptor 0 must be open for this to work.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit lowered = previous_;
        // The limit is one more than the highest number that may be handed out. With 7 as the
        // lowest free descriptor, a count of 0 sets the limit to 7 and the next open fails; a
        // count of 1 sets it to 8, so that 7 can be opened and nothing after it. Only the soft
        // limit changes, so an unprivileged process can raise it again.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + static_cast<rlim_t>(count);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~TDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
    // A copy would restore the old limit at the end of its own scope, while the first object is
    // still meant to hold it down.
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;

  private:
    rlimit previous_{};
};

TEST_F(ExtractionRunTest, TooManyOpenFiles) {
    // The source is written and the request built before any limit is set, as writing a file takes
    // a descriptor too.
    const TExtractionRequest request =
        MakeRequest(emIntelligent, Write("record.gb", kSmallRecord), PathOf("chain.ptn"));
    for (const int spare : {0, 1}) {  // no room for the source; room for the source only
        // Nothing but the run itself happens while the limit holds: sanitizer runtimes need
        // descriptors of their own for some checks.
        std::string error;
        {
            // The inner scope ends before the expectation, so the limit is lifted by the time
            // GoogleTest compares or prints anything.
            const TDescriptorLimit limit(spare);
            try {
                RunExtraction(request);
            } catch (...) {
                // This must run inside the handler, where the exception is still the current one.
                error = DescribeCurrentError();
            }
        }
        EXPECT_EQ(error, "EInOutError 4: Too many open files");
    }
    // With one spare descriptor the source opens and the target is what fails, and even then no
    // empty target may be left.
    EXPECT_FALSE(Exists(request.TargetPath));
    RunExtraction(request);  // descriptors were all given back
    EXPECT_EQ(Read(request.TargetPath), kSmallResidues);
}

TEST_F(ExtractionRunTest, LongPathsAreUsedWhole) {
    std::filesystem::path folder = Folder();
    // Four folder names of 100 characters with their slashes make 404 characters. Each name stays
    // below the limit for a single name, so only the length of the whole path is put to the test.
    for (int level = 0; level < 4; ++level)
        folder /= std::string(100, static_cast<char>('a' + level));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "record.gb").string();
    const std::string target = (folder / "chain.ptn").string();
    ASSERT_GT(target.size(), 400u);
    // Write takes a name inside the test's folder, so the absolute path is turned back into a
    // relative one.
    Write(std::filesystem::relative(source, Folder()).string(), kSmallRecord);
    RunExtraction(MakeRequest(emNcbiOptimized, source, target));
    EXPECT_EQ(Read(target), kSmallResidues);
    // Beyond what the system takes, the run fails with an error instead.
    std::string tooLong = Folder().string();
    while (tooLong.size() < 5000) tooLong += "/" + std::string(200, 'x');
    // Each added name has 200 characters and is allowed by itself. It is the total of at least
    // 5000 that exceeds the 4096 bytes Linux takes for a path.
    EXPECT_EQ(ErrorOf(MakeRequest(emNcbiOptimized, source, tooLong)), InOutFailure(206));
}

TEST_F(ExtractionRunTest, BlockSizesDoNotChangeTheChain) {
    const std::string record = std::string(kSmallRecord) + "trailing text after the record\n";
    const std::string source = Write("record.gb", record);
    for (const TExtractionMethod method : {emNcbiOptimized, emIntelligent}) {
        // With blocks this small, the start marker, the line ends and the "//" are split between
        // reads, at a different place for each size.
        for (const std::size_t block : {1u, 2u, 3u, 11u, 13u, 64u}) {
            RunExtraction(MakeRequest(method, source, PathOf("chain.ptn")), {block, block});
            EXPECT_EQ(Read(PathOf("chain.ptn")), kSmallResidues) << "block " << block;
        }
    }
}

// The run handles whole blocks of lines at once where it can; line by line, the same lines must
// give the same bytes, whatever the block size, the line ends and the parameters.
TEST_F(ExtractionRunTest, BlocksAgreeWithSingleLines) {
    // Text and line end are kept apart because the expected bytes are computed from the text
    // alone, while the source needs both.
    struct TLine {
        std::string Text;
        std::string_view End = "\n";
    };
    // No line here may be an end marker for either method. The near misses come close: without
    // blanks and digits "1 /" leaves one slash, and "///" has one too many. A real marker would
    // end the run early, while the expected bytes would still include the lines after it.
    std::vector<TLine> lines = {{""},         {"a"},           {"//x"},   {"         "},
                                {"1 /"},      {"///", "\r\n"}, {"/ x /"}, {" / 1"},
                                {"a/b/c d/"}, {"ac\rgt"},      {"/\r"},   {"        1 ac", "\r\n"}};
    for (int number = 1; number < 400; number += 60) {
        std::string line = std::to_string(number);
        // Right-aligns the number in nine columns: 61 gets seven blanks in front.
        line.insert(0, 9 - line.size(), ' ');
        // A digit after each ten letters makes the groups 12 wide, while the usual layout repeats
        // every 11. After an indentation of 10 the column method keeps "acgtacgtac", skips "0",
        // keeps " acgtacgta" and skips "c", so a wrong offset changes the result.
        for (int block = 0; block < 6; ++block) line += " acgtacgtac" + std::to_string(block);
        lines.push_back({line, number % 120 == 1 ? "\n" : "\r\n"});
    }
    lines.push_back({std::string(70000, 'g')});  // longer than a read block
    std::string section;
    for (const TLine& line : lines) section += line.Text + std::string(line.End);
    // What follows the end marker is never looked at.
    const std::string after = "tttt\n//\n";
    // These include zero and negative values, a separation of 0, and an indentation of 70001,
    // which is more than even the longest line has. "$F" and "x2" must convert as well, since an
    // exception from ProcessSequenceLine would fail the test.
    const TColumnParameters columnCases[] = {
        {"10", "10", "1"}, {"0", "10", "1"}, {"9", "16", "1"},  {"9", "17", "1"},
        {"10", "1", "1"},  {"3", "2", "0"},  {"-3", "10", "1"}, {"10", "-20", "3"},
        {"10", "0", "1"},  {"12", "5", "5"}, {"1", "$F", "x2"}, {"70001", "10", "1"},
    };
    std::vector<std::pair<TExtractionMethod, TColumnParameters>> cases;
    for (const TColumnParameters& parameters : columnCases) {
        cases.emplace_back(emNcbiOptimized, parameters);
    }
    cases.emplace_back(emIntelligent, TColumnParameters{});
    for (const auto& [method, parameters] : cases) {
        // The filter judges a line after dropping blanks and digits, so " 1 / / 2" comes down to
        // "//" and ends the section. The column method gets the plain marker.
        const std::string endMarker = method == emNcbiOptimized ? "//\n" : " 1 / / 2\r\n";
        std::string record = "ORIGIN      \n";
        record.append(section).append(endMarker).append(after);
        const std::string source = Write("record.gb", record);
        std::string expected;
        for (const TLine& line : lines) {
            std::string text = line.Text;
            // The run drops every CR, also one inside a line, so "ac\rgt" has to be handed over as
            // "acgt" to be comparable.
            std::erase(text, '\r');
            expected += ProcessSequenceLine(method, text, parameters).Bytes;
        }
        // The same source is run with the default buffers, with blocks of 7 and 5 that are far
        // shorter than the numbered lines, and with blocks of 100 that hold about one such line.
        for (const TRunBuffers buffers :
             {TRunBuffers{}, TRunBuffers{7, 5}, TRunBuffers{100, 100}}) {
            TExtractionRequest request = MakeRequest(method, source, PathOf("chain.ptn"));
            request.Parameters = parameters;
            RunExtraction(request, buffers);
            EXPECT_EQ(Read(request.TargetPath), expected)
                << (method == emNcbiOptimized ? "column " : "filter ") << parameters.Indentation
                << " " << parameters.BlockLength << " " << parameters.BlockSeparation << ", block "
                << buffers.ReadBlock;
        }
    }
}

}  // namespace
