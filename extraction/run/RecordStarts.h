// The lines that begin a record ("LOCUS" for GenBank, "ID" for EMBL and UniProtKB, followed by a
// space or a TAB), found in a sequence section whose end marker is missing: in blocks of whole
// lines, and the word that a line in pieces is watched for.
#pragma once

#include <span>
#include <string_view>

// Returns the start of the first line among `runs` (as TLineReader::NextLines delivers them,
// kOverrun readable bytes after the last) that begins a record, or nullptr.
const char* FindRecordStart(std::span<const std::string_view> runs);

// The word with which a line beginning with `first` begins a record ("LOCUS " or "ID "), empty
// when none, for a TLineWordWatch that watches the pieces of a line for it.
std::string_view RecordWordOf(char first) noexcept;
