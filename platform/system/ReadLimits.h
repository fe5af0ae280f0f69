#pragma once

#include <cstddef>

// How many bytes of each kind of outside file are read at most. Real files
// stay far below these; the caps keep a hostile or mistaken file (a huge
// text, /dev/zero behind a link) from filling memory or holding a load.
namespace tovrin::limits {

// A device-definition file read as plain text. The largest definition the
// model accepts (1,024 items, 16,384 values) fits in well under this; the
// enciphered form is decoded no further than its own fixed bound.
inline constexpr std::size_t kMaxDefinitionFileBytes = 1u << 20;

// Any other INI text (option descriptions and the like).
inline constexpr std::size_t kMaxProfileFileBytes = 1u << 20;

// Test-pattern files need no cap of their own: only their first 592 or 1280
// bytes are used, so only that prefix is read (image/Workbench.h names the
// sizes), and a longer file is no error.

// Version.TXT: its first line is the window caption.
inline constexpr std::size_t kMaxVersionFileBytes = 4096;

// LastSelChip.TXT: its first line is a chip name (at most 7 bytes used).
inline constexpr std::size_t kMaxLastSelectionFileBytes = 256;

// A source file (HEX text or project file). A HEX text spends under three
// characters per image byte (two digits, plus each record's framing), so
// this leaves room for a HEX text of the largest image a chip may declare.
inline constexpr std::size_t kMaxSourceFileBytes = 256u << 20;

}  // namespace tovrin::limits
