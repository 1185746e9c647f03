// brelvane-load as a process, for the tests of its command line: run to the end, or started in
// the background and stopped with a signal. POSIX only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "apps/load/report/load_report.h"

namespace loadtest {

struct ProcessResult
{
    int exitStatus = -1; // -1: did not end in time (and was killed)
    std::string stderrText;
};

// Runs the shell command line to its end (bounded by timeout), stderr captured.
ProcessResult RunShell(
    const std::string &commandLine, std::chrono::seconds timeout = std::chrono::seconds(60));

class BackgroundProcess
{
public:
    explicit BackgroundProcess(const std::vector<std::string> &argv);
    ~BackgroundProcess();
    void Signal(int signal);
    // The exit status, or -1 when it did not end in time (it is then killed).
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(30));

private:
    pid_t m_pid = -1;
};

// The report at path, read with the program's own reader; an error fails the calling test.
std::optional<loadreport::Report> ReadReportFile(const std::string &path);

std::string ReadTextFile(const std::string &path);

} // namespace loadtest
