// What a run shows on standard output: banner, usage notice, settings summary, note table.
#pragma once

#include <cstdint>
#include <span>

#include "app/settings.h"
#include "notes/note_list.h"
#include "synth/placement.h"

// The banner laid out for the terminal's width (80 columns when standard output is none);
// returns that width.
int PrintHeader(float pitchStandard);
void PrintBanner(int columns, float pitchStandard);
// Names the user gives or a file holds are shown with their control bytes escaped.
void PrintNotice(const char* programName);
void PrintSummary(const Settings& settings, std::uint64_t endTime);
void PrintNoteTableHeader();
// Onset, duration, note number and cents, without ending the line.
void PrintNoteColumns(const NoteEvent& note, double cents);
// The note's whole line: its columns, its frequency and its period.
void PrintNoteLine(const NoteEvent& note, const PlacedTone& tone);
// The close report after the file was renamed into place, or after it failed.
void PrintWrittenReport(const char* outputName);
void PrintWriteFailedReport();
// The close report of a file that joins several takes: where each begins, in seconds.
void PrintJoinedReport(const char* outputName, std::span<const char* const> temperaments, std::span<const double> starts);
