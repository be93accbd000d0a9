// FASTA entries as each record's database writes them: the header line of each layout, the
// line width of each database or as asked, and the letters in upper case or as they are.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "io/ChainWriter.h"
#include "run/RecordSinks.h"

namespace {

// Letters of both cases and bytes that are none, longer than any database's line.
const std::string kChain = [] {
    std::string chain;
    for (int copy = 0; copy < 7; ++copy) chain += "acdefGHIKl";
    return chain + "mn*pq-x";
}();

// `text` in lines of `width` bytes, each ending in LF.
std::string InLines(std::string_view text, std::size_t width) {
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += width) {
        lines += text.substr(at, width);
        lines += '\n';
    }
    return lines;
}

std::string Raised(std::string text) {
    for (char& byte : text) {
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    }
    return text;
}

TRecordInfo Record(TRecordLayout layout, std::string_view id, std::string_view definition) {
    TRecordInfo record;
    record.Number = 1;
    record.Layout = layout;
    record.Id = id;
    record.Definition = definition;
    if (layout == rlEmbl) record.Accession = "X56734";
    if (layout == rlUniProt) {
        record.Accession = id;
        record.EntryName = "HBA_HUMAN";
        record.Database = "sp";
    }
    return record;
}

class RecordSinksTest : public TempFolder {
  protected:
    // The FASTA file of one record whose chain the line steps commit in pieces of `piece`.
    std::string EntryOf(const TRecordInfo& record, TFastaForm form, std::size_t piece) {
        const std::string target = PathOf("out.fasta");
        std::filesystem::remove(target);
        const TFileHandle source(::open(Write("source.gb", "x").c_str(), O_RDONLY | O_CLOEXEC));
        TFastaSink sink(target, form, [](const TRecordInfo& info) { return std::string(info.Id); });
        TChainWriter writer(16, sink.WriterRoom(piece));
        sink.BeginRecord(record, {source, false}, writer);
        for (std::size_t at = 0; at < kChain.size(); at += piece) {
            const std::string_view part = std::string_view(kChain).substr(at, piece);
            char* room = writer.Reserve(part.size());
            std::memcpy(room, part.data(), part.size());
            writer.Commit(room + part.size());
        }
        sink.EndRecord(writer);
        sink.EndSource(writer);
        sink.Close();
        return Read(target);
    }
};

TEST_F(RecordSinksTest, FastaEntriesOfEachDatabase) {
    const struct {
        const char* Name;
        TRecordInfo Record;
        TFastaForm Form;
        std::string Header;
        std::size_t Width;  // 0: on one line
        bool Raised;
    } cases[] = {
        {"NCBI's, by default",
         Record(rlGenBank, "NC_045512.2", "Severe acute respiratory syndrome coronavirus 2"),
         {},
         ">NC_045512.2 Severe acute respiratory syndrome coronavirus 2",
         70,
         true},
        {"ENA's, by default",
         Record(rlEmbl, "X56734.1", "Trifolium repens mRNA."),
         {},
         ">ENA|X56734|X56734.1 Trifolium repens mRNA.",
         60,
         true},
        {"UniProtKB's, by default",
         Record(rlUniProt, "P69905", "Hemoglobin subunit alpha OS=Homo sapiens OX=9606"),
         {},
         ">sp|P69905|HBA_HUMAN Hemoglobin subunit alpha OS=Homo sapiens OX=9606",
         60,
         true},
        {"NCBI's in lines of 60, as they are",
         Record(rlGenBank, "X55053.1", ""),
         {.Width = 60, .KeepCase = true},
         ">X55053.1",
         60,
         false},
        {"ENA's in lines of 7",
         Record(rlEmbl, "X56734.1", ""),
         {.Width = 7},
         ">ENA|X56734|X56734.1",
         7,
         true},
        {"UniProtKB's on one line, as they are",
         Record(rlUniProt, "P69905", "Name"),
         {.Width = 0, .KeepCase = true},
         ">sp|P69905|HBA_HUMAN Name",
         0,
         false},
        {"UniProtKB's in lines of 70",
         Record(rlUniProt, "P1", ""),
         {.Width = 70},
         ">sp|P1|HBA_HUMAN",
         70,
         true},
        {"NCBI's in lines of 1, as they are",
         Record(rlGenBank, "A", ""),
         {.Width = 1, .KeepCase = true},
         ">A",
         1,
         false},
    };
    for (const auto& row : cases) {
        const std::string chain = row.Raised ? Raised(kChain) : kChain;
        const std::string expected =
            row.Header + "\n" + (row.Width == 0 ? chain + "\n" : InLines(chain, row.Width));
        for (const std::size_t piece : {1u, 13u, 200u}) {
            EXPECT_EQ(EntryOf(row.Record, row.Form, piece), expected)
                << row.Name << ", pieces of " << piece;
        }
    }
}

}  // namespace
