// The synthesiser's diagnostics on standard error, one line each after the program's name.
#include "app/diagnostics.h"

#include <cstdarg>

#include "messages/diagnostic_line.h"

void diagnose(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    printDiagnosticV(SynthesiserName, format, arguments);
    va_end(arguments);
}

void HeldDiagnostics::release() {
    for (const std::string& line : lines) printDiagnosticLine(SynthesiserName, line);
    lines.clear();
}
