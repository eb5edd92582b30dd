// The intervals of a piece as the report shows them and as CSV, and the verdict on a temperament.
#pragma once

#include <span>
#include <string>

#include "analysis/intervals.h"
#include "notes/note_list.h"

// The table's heading, then every span with its notes and a line per pair of them.
void PrintIntervalHeading(const char* temperament);
void PrintIntervalSpans(const NoteList& noteList, std::span<const PlacedTone> tones, std::span<const SpanReading> spans);
// One line per kind of interval that sounds, for a piece rendered in the tone.
void PrintVerdict(const char* temperament, std::span<const KindVerdict> verdict, Tone tone);

// The CSV file's first line, and one line per pair of notes of every span.
std::string intervalCsvHeader();
std::string intervalCsvRows(const char* temperament, const NoteList& noteList, std::span<const PlacedTone> tones,
                            std::span<const SpanReading> spans);
