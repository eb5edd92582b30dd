// One run: the command line, the note list, the report, the WAV file rendered into place.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include "app/console.h"
#include "app/help.h"
#include "app/run.h"
#include "files/replacement_file.h"
#include "messages/diagnostic_line.h"
#include "messages/memory_left.h"

namespace {

// A closed standard descriptor would be handed to the next file opened, and the console
// text would land inside the sound file; -1 when one of them cannot be filled.
int keepStandardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened == fd) continue;
        if (opened >= 0) close(opened);
        if (fcntl(STDERR_FILENO, F_GETFD) != -1) diagnose("descriptor %d is closed and /dev/null cannot be opened", fd);
        return -1;
    }
    return 0;
}

// 0, or the errno of the failure: the directory is gone, or memory ran out.
int workingDirectoryError() {
    char* directory = getcwd(nullptr, 0);
    const int error = directory == nullptr ? errno : 0;
    std::free(directory);
    return error;
}

// When not even the exception that says memory ran out can be made: the reason, without
// allocating, and the end, with no temporary file left.
[[noreturn]] void endForLackOfMemory() {
    removePendingTemporary();
    printDiagnosticLine(SynthesiserName, MemoryRanOutReason);
    _exit(1);
}

void onRefusedAllocation() {
    if (roomToThrow()) throw std::bad_alloc();
    endForLackOfMemory();
}

// Held diagnostics are shown at the latest when the run ends, whichever way it ends.
struct ReleasedAtEnd {
    HeldDiagnostics& held;
    ~ReleasedAtEnd() { held.release(); }
};

std::uint32_t floorSeed(const Settings& settings) {
    return settings.seed.value_or(static_cast<std::uint32_t>(std::time(nullptr)));
}

int runSteps(Run& run, int argc, char* argv[]) {
    OptionError misused;
    if (readCommandLine(argc, argv, run.line, misused) != 0) {
        diagnose("%s", describeOptionError(misused).c_str());
        return 1;
    }
    if (run.line.listsTemperaments) {
        PrintTemperamentList();
        return 0;
    }
    std::string why;
    if (settleTemperament(run.line, run.inputs, why) != 0) {
        diagnose("%s", why.c_str());
        return 1;
    }
    run.failure.wordCount = argc - 1;
    if (const Outcome failed = takeStandardOutput(run)) return fail(*failed, run);
    if (const Outcome failed = holdWordNotes(run)) return fail(*failed, run);
    if (const int error = workingDirectoryError()) {
        if (error == ENOMEM) return fail(RunFailure::MemoryRanOut, run);
        errno = error;
        std::perror("Unable to get current working directory");
        return 1;
    }
    if (const Outcome failed = readNotes(run)) return fail(*failed, run);
    reportSettings(run);
    if (const Outcome failed = prepareOutput(run)) return fail(*failed, run);
    run.seed = floorSeed(run.line.settings);
    if (const Outcome failed = placeNotes(run)) return fail(*failed, run);
    if (const Outcome failed = writeSoundFile(run)) return fail(*failed, run);
    reportRendering(run);
    if (const Outcome failed = writeIntervals(run)) return fail(*failed, run);
    return 0;
}

// A refused allocation anywhere in the run ends it cleanly: the temporary file removed and the
// memory held given back before the failure is told.
int runWithin(int argc, char* argv[]) {
    Run run;
    const ReleasedAtEnd heldUntilTheEnd{run.held};
    try {
        return runSteps(run, argc, argv);
    } catch (const std::bad_alloc&) {
        abandonReplacement(run.output);
        run.rendering = {};
        run.gap = {};
        run.takes = {};
        run.reading.list.notes = {};
        return fail(RunFailure::MemoryRanOut, run);
    }
}

// The report is part of the run: when standard output cannot take it, the run fails, as any
// other failure, though the WAV file is complete.
int withReportWritten(int status) {
    if (flushStandardOutput() == 0 && !std::ferror(stdout)) return status;
    const int error = firstStandardOutputError();
    diagnose("cannot write the report to standard output: %s", std::strerror(error != 0 ? error : EIO));
    return 1;
}

int runProgram(int argc, char* argv[]) {
    if (argc < 2) {
        PrintHeader(Settings{}.pitchStandard);
        PrintNotice(argv[0]);
        return withReportWritten(1);
    }
    if (argc == 2 && PrintHelpOrVersion(argv[1])) return withReportWritten(0);
    if (PrintTemperamentListAlone(argc, argv)) return withReportWritten(0);
    return withReportWritten(runWithin(argc, argv));
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
    // Blocks of 128 KiB or more always come from the system and go back to it when freed: the C
    // library would raise that bound as large blocks are freed, and the room that the note list and
    // the sharing's passing tables held would then stay with the heap through the rendering.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
    if (keepStandardDescriptorsOpen() != 0) return 1;  // nothing can be shown, nothing is written
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe on the console must not stop the WAV file
    ignoreFileSizeSignal();
    std::set_new_handler(onRefusedAllocation);
    try {
        return runProgram(argc, argv);
    } catch (const std::bad_alloc&) {  // refused again while the failure was told
        endForLackOfMemory();
    }
}
