// The FASTA header lines of a record's features, as NCBI's genome downloads write them: the
// proteins of translated_cds.faa, the coding sequences of cds_from_genomic.fna, and the other
// features of rna_from_genomic.fna.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "features/FeatureTable.h"
#include "features/Location.h"

enum TFeatureEntry {
    feProtein,      // "_prot_"
    feCodingBases,  // "_cds_"
    feOtherBases,   // the key in lower case ("_rrna_", "_trna_", "_gene_")
};

// The header line without its '>':
//   lcl|RECORD_prot_PROTEIN_ID_N [gene=…] [locus_tag=…] [db_xref=…,…] [protein=…] [frame=N]
//   [partial=5',3'] [transl_except=…] [exception=…] [pseudo=true] [protein_id=…]
//   [location=…] [gbkey=KEY]
// and for other keys
//   lcl|RECORD_rrna_TRANSCRIPT_ID_N [gene=…] [locus_tag=…] [db_xref=…] [product=…]
//   [ncRNA_class=…] [pseudo=true] [transcript_id=…] [location=…] [gbkey=KEY]
// RECORD is the record's ACCESSION.VERSION; N counts the features of this key from 1 through
// all records of the source, as NCBI numbers a file's (the records not written count too).
// A CDS without /protein_id has its /locus_tag in place of PROTEIN_ID, or nothing where it has
// none either; another key's feature without /transcript_id has no such part. Each attribute
// only where the feature gives it: [protein=] is /product of a CDS, [frame=] /codon_start other
// than 1, [partial=] the partial ends of a CDS's location, [exception=] /exception or
// /ribosomal_slippage, [pseudo=true] /pseudo or /pseudogene; several /db_xref and
// /transl_except are joined by commas. The location is written as the record writes it,
// without spaces.
std::string FeatureHeader(std::string_view record, const TFeature& feature,
                          const TLocation& location, std::uint64_t number, TFeatureEntry entry);
// The same, appended to `line`.
void AppendFeatureHeader(std::string& line, std::string_view record, const TFeature& feature,
                         const TLocation& location, std::uint64_t number, TFeatureEntry entry);
