// The flat-file layouts a record can have, each told by its first header line.
#pragma once

enum TRecordLayout {
    rlGenBank,  // NCBI's GenBank and GenPept: a LOCUS line
    rlEmbl,     // EMBL/ENA: an ID line of another form than UniProtKB's
    rlUniProt,  // UniProtKB: an ID line that ends in "AA."
};
