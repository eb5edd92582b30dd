// Running the built program as a user would: in a fresh directory, with its output captured.
#include "run_support.h"

#include <algorithm>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a program through /bin/sh inside the run's directory and hands back its exit status and
// both outputs. The run methods only build a command line; execute forks, waits, then reads and
// removes the two capture files. Words are single-quoted so the shell takes them literally, with
// it's becoming 'it'\''s', while a prelude goes in unquoted as shell code. The capture names
// derive from the directory alone, so two runs in one directory must not overlap.
std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

bool sanitizedBuild() { return std::getenv("VELKARESONYTH_SANITIZED") != nullptr; }

std::int16_t sampleAt(const std::string& bytes, std::size_t at) {
    const auto low = static_cast<unsigned char>(bytes.at(at));
    // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1. Without the unsigned casts a
    // negative char would smear its sign over the other byte.
    const auto high = static_cast<unsigned char>(bytes.at(at + 1));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

void ProgramRun::writeFile(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
}

std::vector<std::string> ProgramRun::filesHere() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no specified order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a shell command whose standard output and error are sent to files, and reads them back.
RunResult ProgramRun::execute(const std::string& command) const {
    // The capture files lie beside the directory, not in it, so filesHere does not list them.
    const std::filesystem::path out = dir.string() + ".out";
    const std::filesystem::path err = dir.string() + ".err";
    // The parentheses make the redirections cover the whole command, not just its last part.
    const std::string redirected = "(" + command + ") >" + quoted(out) + " 2>" + quoted(err);
    RunResult result;
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", redirected.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit keeps the child from flushing copied buffers or
        // running the parent's exit handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by signal maps as in a shell: signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFileBytes(out);
    result.err = readFileBytes(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

RunResult ProgramRun::run(const std::vector<std::string>& words, const std::string& shellPrelude) const {
    return runProgram(VELKARESONYTH_BINARY, words, shellPrelude);
}

RunResult ProgramRun::runProgram(const std::string& binary, const std::vector<std::string>& words,
                                 const std::string& shellPrelude) const {
    std::string command = "cd " + quoted(dir) + " && ";
    // The prelude runs in the same shell, so limits or exports it sets carry over to the program.
    if (!shellPrelude.empty()) command += shellPrelude + "; ";
    command += "exec " + quoted(binary);
    for (const std::string& word : words) command.append(" ").append(quoted(word));
    return execute(command);
}

RunResult ProgramRun::runShell(const std::string& commandLine) const {
    return execute("cd " + quoted(dir) + " && BIN=" + quoted(VELKARESONYTH_BINARY) + " exec bash -c " +
                   quoted(commandLine));
}

void expectWithin80Columns(const std::string& text) {
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's size; start then passes it and the loop
        // stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        // UTF-8 continuation bytes share their character's column.
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        start = end + 1;
    }
}
