/*
 * Carries out the merge and html commands: read the reports, combine or render them, write the
 * result. Each step reports its own failure to stderr, and the command turns it into an exit
 * status. All inputs are read and checked before the output is touched, so bad input leaves an
 * existing output file as it was.
 */
#include "apps/load/report_commands.h"

#include <fstream>
#include <iostream>

#include "apps/invocation/command_line.h"
#include "apps/invocation/exit_status.h"
#include "apps/invocation/output_files.h"
#include "apps/load/report/report_html.h"
#include "apps/load/report/report_merge.h"
#include "platform/runtime/text_file.h"

namespace loadcmd {

namespace {

// Prints the reason itself before returning nothing, so callers only choose the exit status.
std::optional<loadreport::Report> ReadReport(const std::string &path)
{
    const platform::TextFileResult file = platform::ReadTextFile(path);
    if (!file.error.empty()) {
        std::cerr << "brelvane-load: " << path << ": " << file.error << "\n";
        return std::nullopt;
    }
    loadreport::ReportResult read = loadreport::ReportFromJson(file.content, path);
    if (!read.error.empty()) {
        std::cerr << "brelvane-load: " << read.error << "\n";
        return std::nullopt;
    }
    return std::move(read.report);
}

} // namespace

bool WriteOutput(const std::string &text, const std::string &path)
{
    std::string failed;
    if (path.empty()) {
        std::cout << text;
        // Output to a stream is buffered, so a full disk or closed pipe may only show at the
        // flush; without it the command could report success for lost text.
        failed = invocation::FlushStandardOutput();
    } else {
        failed = invocation::WriteTextFile(path, text);
    }
    if (!failed.empty()) {
        std::cerr << "brelvane-load: " << failed << "\n";
        return false;
    }
    return true;
}

int MergeCommand(const std::vector<std::string> &inputs, const std::optional<std::string> &output)
{
    std::vector<loadreport::Report> reports;
    // The first unreadable report ends the command: a sum without it would look complete but be
    // too low.
    for (const std::string &path : inputs) {
        std::optional<loadreport::Report> report = ReadReport(path);
        if (!report)
            return invocation::kExitBadInput;
        reports.push_back(std::move(*report));
    }
    // The paths serve as the names, which works because reports holds one entry per input in the
    // same order. This must come before MergeReports, which adds without checking.
    if (const std::string shared = loadreport::SharedTerminals(reports, inputs); !shared.empty()) {
        std::cerr << "brelvane-load: merge: " << shared << "\n";
        return 2;
    }
    // Without an output path the empty string selects stdout.
    return WriteOutput(
               loadreport::ReportToJson(loadreport::MergeReports(reports)), output.value_or(""))
        ? invocation::kExitOk
        : invocation::kExitWriteFailed;
}

int HtmlCommand(const std::string &input)
{
    const std::optional<loadreport::Report> report = ReadReport(input);
    if (!report)
        return invocation::kExitBadInput;
    return WriteOutput(loadreport::RenderReportHtml(*report), "") ? invocation::kExitOk
                                                                  : invocation::kExitWriteFailed;
}

} // namespace loadcmd
