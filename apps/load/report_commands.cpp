#include "apps/load/report_commands.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "apps/invocation/command_line.h"
#include "apps/load/report/report_html.h"
#include "apps/load/report/report_merge.h"

namespace loadcmd {

namespace {

std::optional<loadreport::Report> ReadReport(const std::string &path)
{
    std::ifstream in(invocation::PathFromUtf8(path), std::ios::binary);
    if (!in) {
        std::cerr << "brelvane-load: cannot read " << path << "\n";
        return std::nullopt;
    }
    const std::string text {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    loadreport::ReportResult read = loadreport::ReportFromJson(text, path);
    if (!read.error.empty()) {
        std::cerr << "brelvane-load: " << read.error << "\n";
        return std::nullopt;
    }
    return std::move(read.report);
}

} // namespace

bool WriteOutput(const std::string &text, const std::string &path)
{
    if (path.empty()) {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(invocation::PathFromUtf8(path), std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "brelvane-load: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int MergeCommand(const std::vector<std::string> &inputs, const std::optional<std::string> &output)
{
    std::vector<loadreport::Report> reports;
    for (const std::string &path : inputs) {
        std::optional<loadreport::Report> report = ReadReport(path);
        if (!report)
            return 2;
        reports.push_back(std::move(*report));
    }
    return WriteOutput(
               loadreport::ReportToJson(loadreport::MergeReports(reports)), output.value_or(""))
        ? 0
        : 2;
}

int HtmlCommand(const std::string &input)
{
    const std::optional<loadreport::Report> report = ReadReport(input);
    if (!report)
        return 2;
    return WriteOutput(loadreport::RenderReportHtml(*report), "") ? 0 : 2;
}

} // namespace loadcmd
