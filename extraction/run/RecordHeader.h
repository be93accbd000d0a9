// The header lines that name a record and describe it, for a FASTA entry and a record's file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/RecordLayout.h"

// Reads the lines before a start marker, piece by piece as the reader delivers them. Markup tags
// ("<...>") are removed from a line and its entities decoded before it is looked at, so that a
// saved HTML page gives the record's own words, and a UTF-8 byte-order mark before it is passed
// over. A header line begins with its keyword in the first column, followed by a space or a TAB
// (EMBL/ENA and UniProtKB: the value is what follows the spaces after it, however many); a LOCUS
// or ID line begins a record's header afresh and tells its layout, which UniProtKB's ID line form
// claims only until an XX line shows an EMBL record. Values are held in bounded memory,
// allocated once: longer ones are cut.
//
// GenBank/GenPept: of several lines with one keyword the last counts. EMBL/ENA and UniProtKB:
// the first accession of the AC lines counts, and so do the first OX, PE and "sequence version"
// DT lines; the lines of DE and OS are joined.
class TRecordHeader {
  public:
    // The most bytes kept of a line, and of a value.
    static constexpr std::size_t kLineLimit = 8192;
    static constexpr std::size_t kValueLimit = 4096;

    TRecordHeader();

    // Takes the next piece of the current line.
    void Feed(std::string_view piece);
    // Ends the current line.
    void EndLine();
    // Forgets every header line: a LOCUS or ID line begins a header afresh.
    void Clear();
    // Forgets every header line and the current line: a record has ended, and the lines after
    // its end marker begin the next record's header.
    void Reset();

    // GenBank unless an ID line said otherwise.
    TRecordLayout Layout() const noexcept { return layout_; }
    // Whether a LOCUS or ID line began the record.
    bool Begun() const noexcept { return begun_; }
    // ACCESSION.VERSION: the first word of the last VERSION line (EMBL/ENA: the first accession
    // and the ID line's SV field, else the SV line; IPI: the entry name), else the accession,
    // else the entry name; UniProtKB: the accession, else the entry name. Empty if none. A
    // version or accession that is only "." counts as none.
    std::string_view Id() const;
    // The first word of the last ACCESSION line, or the first accession of the AC lines; of an
    // EMBL/ENA record without one, the ID line's name, which is its accession.
    std::string_view Accession() const {
        return layout_ == rlEmbl && accession_.empty() ? std::string_view(entryName_)
                                                       : std::string_view(accession_);
    }
    // The first word of the LOCUS or ID line.
    std::string_view EntryName() const { return entryName_; }
    // UniProtKB: "sp" for a reviewed entry, "tr" for an unreviewed one, "IPI" for an entry of
    // IPI; else empty.
    std::string_view Database() const noexcept { return database_; }
    // What a FASTA entry's header line says after the identifier, as the record's database
    // writes it; empty if nothing:
    // - GenBank: the DEFINITION line and its continuation lines, joined by single spaces,
    //   without a final full stop;
    // - EMBL/ENA: the DE lines, joined by single spaces, with their final full stop;
    // - UniProtKB: "PROTEIN_NAME OS=ORGANISM OX=TAXON_ID GN=GENE PE=LEVEL SV=VERSION", each
    //   field left out that the record does not give; GENE is the first Name= of the GN lines,
    //   else the first of their OrderedLocusNames=, else of their ORFNames=, as UniProtKB's
    //   FASTA has it, else the first name of an older entry's free text ("GN   BMH1 OR BMH.");
    //   ORGANISM is the first of older entries' several.
    // Made from the lines read so far; a view of it stays valid until the next call or line.
    std::string_view Definition();

  private:
    void TakeLine(std::string_view line);
    void TakeGenBankLine(std::string_view line);
    void TakeIdLine(std::string_view text);
    void TakeEmblLine(std::string_view keyword, std::string_view text);
    void TakeUniProtLine(std::string_view keyword, std::string_view text);
    void ComposeVersion(std::string_view accession);
    // Joins the trimmed `text` to `value` by a single space.
    static void AppendLine(std::string& value, std::string_view text);

    std::string line_;  // the current line as far as it is kept
    bool atLineStart_ = true;
    bool keeping_ = false;  // the current line may matter
    bool inDefinition_ = false;
    TRecordLayout layout_ = rlGenBank;
    bool begun_ = false;
    std::string_view database_;
    std::string entryName_;
    std::string accession_;
    std::string version_;
    std::string sequenceVersion_;  // EMBL/ENA: the ID line's SV field; UniProtKB: of the DT lines
    std::string definition_;       // GenBank's DEFINITION, the DE lines joined
    // UniProtKB's description, the parts of it as read, and the line made of them.
    std::string proteinName_;
    bool fromRecName_ = false;  // proteinName_ is a RecName's, which a SubName does not replace
    std::string_view fragments_;
    std::string organism_;
    std::string taxon_;
    std::string gene_;
    std::string locusName_;  // the first OrderedLocusNames, for a gene without a name
    std::string orfName_;    // the first ORFNames, likewise
    std::string freeGene_;   // the first name of a free-text GN line, as Swiss-Prot wrote them
    bool geneLineSeen_ = false;
    bool inParts_ = false;  // the DE lines name the parts the entry contains or includes
    std::string level_;
    std::string uniProtDefinition_;
};
