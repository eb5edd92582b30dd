// The temperament as tuning files for other instruments: AnaMark .tun, an MTS bulk dump, Scala
// .scl with .kbm, and frequency tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/chosen_tuning.h"

enum class ExportKind : std::uint8_t {
    Tun,         // .tun: the [Tuning] and [Exact Tuning] sections, inside the version 2 frame
    Syx,         // .syx: one bulk tuning dump
    Scala,       // .scl, and a .kbm of the same name beside it
    Hertz,       // .txt: 128 lines, each key's frequency in Hz
    Millihertz,  // .freq: 128 lines, each in thousandths of a hertz as whole numbers
};

// By the path's extension, in either case; none for another.
std::optional<ExportKind> exportKindOf(std::string_view path);
// ".tun, .syx, .scl, .txt or .freq"
std::string exportExtensionList();

struct TuningFile {
    std::string path;
    std::string bytes;
};

// The files the path asks for: one, or the .scl and its .kbm.
std::vector<TuningFile> tuningFiles(ExportKind kind, const std::string& path, const ChosenTuning& tuning);
// The 16 characters an MTS message names the tuning by: the temperament's title or name.
std::string tuningTitle(const ChosenTuning& tuning);
